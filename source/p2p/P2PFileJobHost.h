#pragma once
// What a transfer job needs of the module that runs it: the job does not see the module, its
// listener or its job list, only this.

#include "uP2PFileWorkEvents.h"

#include <functional>

class IP2PFileJobHost {
public:
    virtual ~IP2PFileJobHost() = default;

    // Runs task on the thread that owns the windows (see TP2PFilePoster).
    virtual void Post(std::function<void()> task) = 0;
    // Runs work on a thread of its own, joined at the latest when the host goes.
    virtual void StartThread(std::function<void()> work) = 0;
    // Lists a new job, so that the listener finds it by its first header.
    virtual void ListJob(const TP2PFileWorkPtr& job) = 0;
    // Takes a released job off the list.
    virtual void ForgetJob(const TP2PFileWorkInfo* job) = 0;
};
