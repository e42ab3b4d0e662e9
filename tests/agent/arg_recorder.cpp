// Stands in for the installed client: writes how it was started into "started-as" in its working
// folder, then ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    std::ofstream record("started-as.tmp");
    record << "uid=" << ::getuid() << "\n"
           << "cwd=" << std::filesystem::current_path().string() << "\n"
           << "DISPLAY=" << (display ? display : "") << "\n";
    for (int index = 1; index < argc; ++index) {
        record << "arg=" << argv[index] << "\n";
    }
    record.close();
    std::filesystem::rename("started-as.tmp", "started-as");
    return 0;
}
