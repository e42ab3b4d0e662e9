/*
 * Wraps dlopen, dlsym and dlclose: a factory yields an owning object or null, lookups go through
 * its handle, and destruction gives the handle up, after which addresses obtained from it must no
 * longer be used.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

void SetError(std::string* error, const std::string& context) {
    if (error != nullptr) {
        const char* reason = dlerror();
        *error = context + (reason != nullptr ? ": " + std::string(reason) : std::string());
    }
}

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& fileName, std::string* error,
                                                   Binding binding) {
    const int when = binding == Binding::AtLoad ? RTLD_NOW : RTLD_LAZY;
    void* handle = dlopen(fileName.c_str(), when | RTLD_LOCAL);
    if (handle == nullptr) {
        SetError(error, "cannot load " + fileName);
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name, std::string* error) const {
    // Drops error text left by an earlier dl call, so that the reason SetError reads belongs to
    // this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        SetError(error, std::string("no symbol ") + name);
    }
    return address;
}

}  // namespace platform
