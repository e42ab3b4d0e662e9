/*
 * Checks the processor name and identifier built from cpuinfo text and a machine name. Fixed texts
 * cover the full and the fallback result; the real machine can only be expected to give something
 * non-empty.
 */
#include "SystemInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorDescription, ReadsTheFirstProcessorOrFallsBackToTheArchitecture) {
    struct Case {
        const char* name;
        std::string cpuinfo;
        std::string machine;
        std::string expectedName, expectedIdentifier;
    };
    // The x86 text holds a second processor with vendor Other, so the expected GenuineIntel shows
    // that the first block counts. Without a model name, as in the other two cases, both fields
    // are the machine name.
    const Case cases[] = {
        {"x86",
         "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
         "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\n\n"
         "processor\t: 1\nvendor_id\t: Other\n",
         "x86_64", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz",
         "x86_64 Family 6 Model 158 Stepping 10, GenuineIntel"},
        {"arm", "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\n\n", "aarch64",
         "aarch64", "aarch64"},
        {"nothing readable", "", "x86_64", "x86_64", "x86_64"},
    };
    for (const Case& c : cases) {
        const auto description = platform::system::describeProcessor(c.cpuinfo, c.machine);
        EXPECT_EQ(description.name, c.expectedName) << c.name;
        EXPECT_EQ(description.identifier, c.expectedIdentifier) << c.name;
    }
}

TEST(ProcessorDescription, DescribesThisMachine) {
    const auto description = platform::system::describeProcessor();
    EXPECT_FALSE(description.name.empty());
    EXPECT_FALSE(description.identifier.empty());
}

}  // namespace
