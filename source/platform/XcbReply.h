#pragma once
// Replies and events of the X connection (xcb), which the caller frees, held until they go.

#include <cstdlib>
#include <memory>

namespace platform {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Own(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

}  // namespace platform
