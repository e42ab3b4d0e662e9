#include "InstanceLock.h"
#include "uClientLibrary.h"
#include "uSecondStart.h"

int main(int argc, char** argv) {
    // A second start only hands its command line over: it takes the lock before anything else
    // and so loads no browser and starts no helper program or worker.
    platform::InstanceLock instanceLock("Zephlor");
    if (instanceLock.state() != platform::InstanceLock::State::First) {
        return RunSecondStart(argc, argv);
    }
    return RunClientLibrary(argc, argv, instanceLock);
}
