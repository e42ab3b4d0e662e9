#include "InstanceLock.h"
#include "uClientLibrary.h"
#include "uSecondStart.h"
#include "uToolkitSwitches.h"

#include <cstdio>

int main(int argc, char** argv) {
    // The client's own switches begin with "/"; Qt's and the browser engine's never come from
    // whoever starts it (a page, another program), so both starts see none.
    for (const std::string& word : DropToolkitSwitches(argc, argv)) {
        std::fprintf(stderr, "nemrix: ignored: %s\n", word.c_str());
    }
    // A second start only hands its command line over: it takes the lock before anything else
    // and so loads no browser and starts no helper program or worker.
    platform::InstanceLock instanceLock("Zephlor");
    if (instanceLock.state() != platform::InstanceLock::State::First) {
        return RunSecondStart(argc, argv);
    }
    return RunClientLibrary(argc, argv, instanceLock);
}
