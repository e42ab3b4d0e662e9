#pragma once
// A stand-in for the relay server on 127.0.0.1. It reads the first header of each connection and
// pairs two connections whose work ids match and whose uids cross. Of the two opening headers
// it forwards the receiver's CALL to the sender and drops the sender's READY: READY only asks
// the receiver to call the first entry, and the receiver has already done that with its CALL
// (forwarding both would make the receiver call that entry a second time). Then it pipes bytes
// both ways until either side closes.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace p2ptest {

class TP2PTestRelay {
public:
    TP2PTestRelay();
    ~TP2PTestRelay();
    int Port() const { return FPort; }
    int Pairs() const;

private:
    struct Waiting;
    void AcceptLoop();
    void Pair(int first, const std::string& firstHeader, int second,
              const std::string& secondHeader);

    int FListen = -1;
    int FPort = 0;
    mutable std::mutex FMutex;
    std::map<std::string, std::pair<int, std::string>> FWaiting;  // work id -> socket, header
    std::vector<int> FSockets;
    std::vector<std::thread> FThreads;
    int FPairs = 0;
    bool FStopping = false;
};

}  // namespace p2ptest
