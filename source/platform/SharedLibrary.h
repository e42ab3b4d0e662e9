#pragma once
// A shared library loaded when first needed rather than with the program, so that a rarely used
// library (and everything it pulls in) costs nothing at start-up.

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
public:
    // When the library's (and its dependencies') functions are looked up: all at the load, so
    // that a missing one fails the load, or each at its first call, as for the libraries a
    // program is linked with, which spares a large library the look-up of what it never calls.
    enum class Binding { AtLoad, AtFirstCall };

    // Loads the library by its file name (the loader's search path applies); nullptr with error
    // set when it cannot be loaded.
    static std::unique_ptr<SharedLibrary> open(const std::string& fileName, std::string* error,
                                               Binding binding = Binding::AtLoad);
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
