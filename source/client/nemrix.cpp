#include "uNemrix.h"

int main(int argc, char** argv) {
    return NemrixMain(argc, argv);
}
