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

}  // namespace
