#pragma once
// A shared library loaded when first needed rather than with the program, so that a rarely used
// library (and everything it pulls in) costs nothing at start-up.

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
public:
    // Loads the library by its file name (the loader's search path applies); nullptr with error
    // set when it cannot be loaded.
    static std::unique_ptr<SharedLibrary> open(const std::string& fileName, std::string* error);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an exported function or variable; nullptr with error set when missing.
    void* symbol(const char* name, std::string* error) const;

    // Points function at the library's function `name`. A list of binds sharing one error text
    // stops at the first missing function: later binds leave their pointers alone.
    template <typename F>
    void bind(F& function, const char* name, std::string& error) const {
        if (error.empty()) {
            function = reinterpret_cast<F>(symbol(name, &error));
        }
    }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace platform
