// Stands in for the installed client: writes how it was started into "started-as" in its working
// folder, then ends. Like the client, it reads and deletes the private file named after
// "/nemrix_credential", recording its mode, owner and text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    std::ofstream record("started-as.tmp");
    record << "uid=" << ::getuid() << "\n"
           << "cwd=" << std::filesystem::current_path().string() << "\n"
           << "DISPLAY=" << (display ? display : "") << "\n";
    for (int index = 1; index < argc; ++index) {
        record << "arg=" << argv[index] << "\n";
    }
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::string(argv[index]) != "/nemrix_credential") {
            continue;
        }
        struct stat info {};
        ::lstat(argv[index + 1], &info);
        std::ifstream file(argv[index + 1]);
        std::stringstream text;
        text << file.rdbuf();
        std::filesystem::remove(argv[index + 1]);
        record << "file-mode=" << std::oct << (info.st_mode & 07777) << std::dec
               << " file-owner=" << info.st_uid << "\n"
               << "file=" << text.str() << "\n";
    }
    record.close();
    std::filesystem::rename("started-as.tmp", "started-as");
    return 0;
}
