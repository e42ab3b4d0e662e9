/*
 * Reads the built program's ELF image to learn which shared libraries it links directly, and
 * checks the exact bytes of the hand-over text. The first test holds NeededLibraries' result
 * against a fixed list, so a new link dependency fails by name. The second compares
 * BuildHandOverText with byte arrays, terminating zero included.
 */
#include "uSecondStart.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The libraries an ELF file names as needed (its dynamic section's DT_NEEDED entries).
std::set<std::string> NeededLibraries(const char* file) {
    std::ifstream in(file, std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), {}};
    Elf64_Ehdr header{};
    // A file that cannot be opened leaves the image empty and ends here as an empty set, not as an
    // error.
    if (image.size() < sizeof header) {
        return {};
    }
    std::memcpy(&header, image.data(), sizeof header);
    const auto section = [&](std::size_t index) {
        Elf64_Shdr entry{};
        // Copied out because an offset in the character buffer need not be aligned for the struct.
        std::memcpy(&entry, image.data() + header.e_shoff + index * header.e_shentsize,
                    sizeof entry);
        return entry;
    };
    std::set<std::string> needed;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) {
            continue;
        }
        // A dynamic section's sh_link is the index of its string table. Each DT_NEEDED value is an
        // offset into that table, where the name runs up to a zero byte.
        const Elf64_Shdr names = section(dynamic.sh_link);
        for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, image.data() + dynamic.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NEEDED) {
                needed.insert(image.data() + names.sh_offset + entry.d_un.d_val);
            }
        }
    }
    return needed;
}

// A second start must end quickly: the program loads Qt Core and the C++ runtime alone, never
// the network, graphics or hive libraries the client proper needs.
TEST(SecondStart, TheProgramNeedsQtCoreAndTheCppRuntimeAlone) {
    const std::set<std::string> allowed = {"libQt6Core.so.6", "libstdc++.so.6", "libm.so.6",
                                           "libgcc_s.so.1", "libc.so.6"};
    const std::set<std::string> needed = NeededLibraries(NEMRIX_PROGRAM);
    // Without this an empty set would pass, as the loop below would have nothing to check.
    ASSERT_TRUE(needed.contains("libQt6Core.so.6")) << NEMRIX_PROGRAM;
    for (const std::string& library : needed) {
        EXPECT_TRUE(allowed.contains(library)) << library;
    }
}

TEST(SecondStart, HandOverTextIsOneUtf8LinePerPartEndedByOneZeroByte) {
    struct Case {
        QStringList arguments;
        QByteArray expected;
    };
    // Lengths are explicit because a plain literal would be cut at its zero byte. The path has 18
    // characters, so with CR, LF and the zero it makes 21; "/nemrix_show" adds 12 + 2, giving 35.
    const std::vector<Case> cases = {
        {{}, QByteArray("/opt/nemrix/nemrix\r\n\0", 21)},
        {{"/nemrix_show"}, QByteArray("/opt/nemrix/nemrix\r\n/nemrix_show\r\n\0", 35)},
        // Blanks stay inside their argument; an empty argument keeps its line.
        {{QString::fromUtf8("/autologin 김민수"), "", "a b"},
         QByteArray("/opt/nemrix/nemrix\r\n") + QString::fromUtf8("/autologin 김민수").toUtf8() +
             QByteArray("\r\n\r\na b\r\n\0", 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildHandOverText("/opt/nemrix/nemrix", c.arguments), c.expected)
            << c.arguments.join('|').toStdString();
    }
}

}  // namespace
