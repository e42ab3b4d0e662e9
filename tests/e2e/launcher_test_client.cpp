// Stands in for the installed client (and for the service agent's program) in the launcher's
// whole-program tests: appends one line to $LAUNCHER_TEST_RUNS ("<its program file> <arguments>")
// and then runs until it is asked to stop; with "--once" it ends at once.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const char* runs = std::getenv("LAUNCHER_TEST_RUNS");
    bool once = false;
    if (runs != nullptr) {
        std::ofstream record(runs, std::ios::app);
        record << std::filesystem::read_symlink("/proc/self/exe").string();
        for (int index = 1; index < argc; ++index) {
            record << " " << argv[index];
            once = once || std::strcmp(argv[index], "--once") == 0;
        }
        record << "\n";
    }
    while (!once) {
        ::pause();
    }
    return 0;
}
