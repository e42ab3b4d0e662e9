#include "SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SharedLibrary, LoadedLibraryGivesCallableFunctions) {
    std::string error;
    const auto library = platform::SharedLibrary::open("libz.so.1", &error);
    ASSERT_NE(library, nullptr) << error;
    const char* (*version)() = nullptr;
    library->bind(version, "zlibVersion", error);
    ASSERT_NE(version, nullptr) << error;
    EXPECT_GT(std::strlen(version()), 0u);
}

TEST(SharedLibrary, MissingLibraryOrSymbolIsAnErrorNamingIt) {
    std::string error;
    EXPECT_EQ(platform::SharedLibrary::open("libnemrix-missing.so.1", &error), nullptr);
    EXPECT_NE(error.find("libnemrix-missing.so.1"), std::string::npos) << error;

    const auto library = platform::SharedLibrary::open("libz.so.1", &error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_EQ(library->symbol("no_such_function_here", &error), nullptr);
    EXPECT_NE(error.find("no_such_function_here"), std::string::npos) << error;

    // After a missing function, the next binds of the same list are left alone.
    const char* (*version)() = nullptr;
    library->bind(version, "zlibVersion", error);
    EXPECT_EQ(version, nullptr);
}

// Bound at their first call, a library's functions need not all exist for the others to work;
// bound at the load, the missing one fails the load and is named.
TEST(SharedLibrary, BindingAtFirstCallLoadsALibraryWhoseUnusedCallsHaveNoFunction) {
    std::string error;
    EXPECT_EQ(platform::SharedLibrary::open(LAZY_BINDING_PROBE, &error), nullptr);
    EXPECT_NE(error.find("nemrix_function_no_library_defines"), std::string::npos) << error;

    error.clear();
    const auto library = platform::SharedLibrary::open(
        LAZY_BINDING_PROBE, &error, platform::SharedLibrary::Binding::AtFirstCall);
    ASSERT_NE(library, nullptr) << error;
    int (*answer)() = nullptr;
    library->bind(answer, "probe_answer", error);
    ASSERT_NE(answer, nullptr) << error;
    EXPECT_EQ(answer(), 42);
}

}  // namespace
