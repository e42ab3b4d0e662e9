/*
 * Checks that a version is read from a built ELF program and from a Windows image, and that files
 * without a usable one give an empty result. The Windows image is assembled in memory field by
 * field, so the tests can spoil its signature or cut it short and write each variant to a
 * temporary folder.
 */
#include "FileVersion.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Process.h"
#include "TempUserFolders.h"

namespace {

namespace fs = std::filesystem;
using platform::FileVersion;
using platform::readFileVersion;

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LittleEndianImage {
public:
    void put(std::size_t offset, std::uint64_t value, int width) {
        // Grows with zeros and never shrinks, so fields can be put in any order and gaps read as
        // zero. Putting 0x40 with width 4 at 0x3C into a 2-byte image makes it 64 bytes long,
        // ending in 40 00 00 00.
        if (bytes_.size() < offset + width) {
            bytes_.resize(offset + width, '\0');
        }
        for (int i = 0; i < width; ++i) {
            bytes_[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A minimal 64-bit Windows image: one ".rsrc" section holding one version resource
// (type 16, id 1, Korean language) with version 5.4.3.2.
std::string windowsImage(std::uint32_t fixedInfoSignature) {
    // The optional header follows the 4-byte signature and the 20-byte file header: 0x40 + 24 =
    // 0x58. Its 240 bytes put the section header at 0x148, which ends at 0x170, well before the
    // raw data at 0x200.
    constexpr std::size_t peOffset = 0x40, optionalOffset = 0x58, optionalSize = 240;
    constexpr std::size_t sectionOffset = optionalOffset + optionalSize, rawOffset = 0x200;
    constexpr std::uint32_t rva = 0x1000, infoAt = 0x58, infoSize = 92;
    // This high bit marks an entry that leads to another directory instead of a data entry.
    constexpr std::uint32_t subdirectory = 0x80000000;
    LittleEndianImage image;
    image.put(0, 'M' | ('Z' << 8), 2);
    image.put(0x3C, peOffset, 4);
    image.put(peOffset, 0x00004550, 4);
    image.put(peOffset + 4, 0x8664, 2);
    image.put(peOffset + 6, 1, 2);
    image.put(peOffset + 20, optionalSize, 2);
    image.put(optionalOffset, 0x20b, 2);
    image.put(optionalOffset + 108, 16, 4);
    // Data directories start at 112 and take 8 bytes each, so 128 is the third one, for resources.
    image.put(optionalOffset + 128, rva, 4);
    image.put(optionalOffset + 132, infoAt + infoSize, 4);
    image.put(sectionOffset, 0x637273722e, 8);  // ".rsrc"
    image.put(sectionOffset + 8, infoAt + infoSize, 4);
    image.put(sectionOffset + 12, rva, 4);
    image.put(sectionOffset + 16, infoAt + infoSize, 4);
    image.put(sectionOffset + 20, rawOffset, 4);
    // Type, name and language directories of one entry each, then the data entry.
    const std::uint32_t directories[][2] = {
        {16, subdirectory | 0x18}, {1, subdirectory | 0x30}, {0x412, 0x48}};
    for (std::size_t level = 0; level < 3; ++level) {
        // A directory is a 16-byte header and one 8-byte entry, 0x18 in all. The three lie at 0,
        // 0x18 and 0x30, and the data entry follows at 0x48.
        const std::size_t directory = rawOffset + level * 0x18;
        image.put(directory + 14, 1, 2);
        image.put(directory + 16, directories[level][0], 4);
        image.put(directory + 20, directories[level][1], 4);
    }
    // Unlike the directory offsets, which count from the section start, this is an image address:
    // 0x1058, found in the file at 0x258.
    image.put(rawOffset + 0x48, rva + infoAt, 4);
    image.put(rawOffset + 0x4C, infoSize, 4);
    const std::size_t info = rawOffset + infoAt;
    image.put(info, infoSize, 2);
    image.put(info + 2, 52, 2);
    const std::u16string key = u"VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i) {
        // The key's terminator and the padding up to offset 40 are zeros left by later puts.
        image.put(info + 6 + 2 * i, key[i], 2);
    }
    image.put(info + 40, fixedInfoSignature, 4);
    // Each number takes 16 bits, the major one on top: 5.4 is 0x00050004.
    image.put(info + 48, (5 << 16) | 4, 4);
    image.put(info + 52, (3 << 16) | 2, 4);
    // Stretches the image to the full 92 bytes declared; the fields above end at byte 56.
    image.put(info + infoSize - 1, 0, 1);
    return image.bytes();
}

TEST(FileVersion, ReadsTheNoteOfABuiltProgram) {
    const auto version = readFileVersion(VERSION_PROBE);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(true), VERSION_PROBE_VERSION);
    // The short text leaves out the build number, so adding it must give the full version again.
    EXPECT_EQ(version->text(false) + "." + std::to_string(version->build), VERSION_PROBE_VERSION);
}

TEST(FileVersion, ReadsAWindowsVersionResource) {
    TempUserFolders folders;
    const fs::path image = folders.root() / "nemrix.exe";
    writeFile(image, windowsImage(0xFEEF04BD));
    const auto version = readFileVersion(image);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(false), "5.4.3");
    EXPECT_EQ(version->text(true), "5.4.3.2");
}

TEST(FileVersion, FilesWithoutAVersionGiveNothing) {
    TempUserFolders folders;
    const std::string probe = readFile(VERSION_PROBE);
    const std::vector<std::pair<std::string, std::string>> files{
        {"text", "just some text, long enough to fill a header of sixty-four bytes .."},
        {"empty", ""},
        {"truncated-elf", probe.substr(0, 4096)},
        {"bad-signature.exe", windowsImage(0x12345678)},
        {"truncated.exe", windowsImage(0xFEEF04BD).substr(0, 0x220)},
    };
    for (const auto& [name, bytes] : files) {
        writeFile(folders.root() / name, bytes);
        EXPECT_EQ(readFileVersion(folders.root() / name), std::nullopt) << name;
    }
    EXPECT_EQ(readFileVersion(folders.root() / "missing"), std::nullopt);
    EXPECT_EQ(readFileVersion("/bin/sh"), std::nullopt) << "an ELF program without our note";
}

}  // namespace
