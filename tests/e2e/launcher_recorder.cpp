// Stands in for the launcher in whole-program tests: appends its arguments, one line per start,
// to the file $NEMRIX_TEST_LAUNCHER_RECORD.

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    const char* record = std::getenv("NEMRIX_TEST_LAUNCHER_RECORD");
    if (!record) {
        return 1;
    }
    std::ofstream out(record, std::ios::app);
    for (int i = 1; i < argc; ++i) {
        out << (i > 1 ? " " : "") << argv[i];
    }
    out << '\n';
    return 0;
}
