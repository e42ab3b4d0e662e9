// The relay stand-in as a program: listens on 127.0.0.1 and pairs transfers until stopped.

#include "P2PRelay.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    int port = 0;
    // Stopping one short of the end guarantees that argv[i + 1] exists; a final --port without a
    // number is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--port") {
            port = std::atoi(argv[i + 1]);
        }
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the relay starts its threads, which inherit the mask. Otherwise a signal
    // could end the process instead of waiting for sigwait().
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        p2prelay::P2PRelay relay(port);
        std::cout << "p2p relay: listening on 127.0.0.1:" << relay.port() << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& error) {
        std::cerr << "p2p relay: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
