/*
 * Finds the four-part version stored inside a program file without running it. readFileVersion
 * looks at the first bytes and hands the open stream to the ELF or the PE reader. The ELF reader
 * goes from the file header to the section table, the section names and the version note; the PE
 * reader goes from the headers to the resource block and down its directory tree to the version
 * data. Both fetch blocks with readAt and take numbers from them through ByteView, so a truncated
 * file ends as std::nullopt, the same answer as a file without a version.
 */
#include "FileVersion.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<unsigned char>;

// Upper bounds for what is read from a file, so that a hostile header cannot make us reserve
// more than this.
constexpr std::uint64_t MaxTableBytes = 4 * 1024 * 1024;
constexpr std::uint64_t MaxNoteBytes = 64 * 1024;

// What cmake/VersionNote.cmake writes: a note named "nemrix" of type 1 holding four 32-bit
// numbers in the file's byte order, in the section below.
constexpr std::string_view VersionSection = ".note.nemrix.version";
// The length of 7 counts the closing zero, as the name size in an ELF note does; a plain literal
// would stop before it and the comparison would not match.
constexpr std::string_view VersionNoteName{"nemrix\0", 7};
constexpr std::uint32_t VersionNoteType = 1;

// Bounds-checked numbers from a block of bytes; std::nullopt past its end.
class ByteView {
public:
    ByteView(const Bytes& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    // Testing offset first keeps the unsigned subtraction from wrapping. The bytes are folded in
    // from the most significant one, which is the last when the order is little-endian: 34 12 with
    // width 2 gives 0x12, then 0x1234. Width may be at most 8, or the top bytes are shifted out.
    std::optional<std::uint64_t> number(std::uint64_t offset, std::size_t width) const {
        if (offset > bytes_.size() || bytes_.size() - offset < width) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t index = bigEndian_ ? i : width - 1 - i;
            value = (value << 8) | bytes_[offset + index];
        }
        return value;
    }
    std::optional<std::string_view> text(std::uint64_t offset, std::uint64_t size) const {
        if (offset > bytes_.size() || bytes_.size() - offset < size) {
            return std::nullopt;
        }
        return std::string_view(reinterpret_cast<const char*>(bytes_.data() + offset), size);
    }
    // The zero-ended text at offset.
    std::optional<std::string_view> cString(std::uint64_t offset) const {
        // An offset equal to the size is refused here too, so the text() call below stays in range
        // and can be dereferenced.
        if (offset >= bytes_.size()) {
            return std::nullopt;
        }
        const auto rest = *text(offset, bytes_.size() - offset);
        const auto end = rest.find('\0');
        return end == std::string_view::npos ? std::nullopt : std::optional(rest.substr(0, end));
    }

private:
    // Only a reference: the byte block must outlive the view.
    const Bytes& bytes_;
    bool bigEndian_;
};

// Gives exactly size bytes or nothing. A read that hit the end leaves the stream's fail bits set,
// and seekg would then fail as well, so clear() comes first.
std::optional<Bytes> readAt(std::ifstream& file, std::uint64_t offset, std::uint64_t size) {
    if (size > MaxTableBytes) {
        return std::nullopt;
    }
    Bytes bytes(size);
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return bytes;
}

// Each part must fit a 16-bit field of FileVersion. The cast would cut 65536 to 0, so one part
// that is too large refuses the whole version.
std::optional<FileVersion> versionOf(std::uint64_t major, std::uint64_t minor,
                                     std::uint64_t release, std::uint64_t build) {
    for (const auto part : {major, minor, release, build}) {
        if (part > 0xFFFF) {
            return std::nullopt;
        }
    }
    return FileVersion{static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor),
                       static_cast<std::uint16_t>(release), static_cast<std::uint16_t>(build)};
}

// ---- ELF: our own binaries ----

struct ElfLayout {
    bool wide;  // 64-bit
    std::uint64_t numberWidth() const { return wide ? 8 : 4; }
    // Offsets in the file header.
    std::uint64_t sectionTableOffset() const { return wide ? 0x28 : 0x20; }
    std::uint64_t sectionEntrySizeOffset() const { return wide ? 0x3A : 0x2E; }
    // Offsets in a section header.
    std::uint64_t sectionFileOffset() const { return wide ? 24 : 16; }
    std::uint64_t sectionSizeOffset() const { return wide ? 32 : 20; }
};

struct ElfSection {
    std::uint64_t nameOffset, type, fileOffset, size;
};

std::optional<ElfSection> elfSection(const ByteView& table, const ElfLayout& layout,
                                     std::uint64_t entryOffset) {
    const auto name = table.number(entryOffset, 4);
    const auto type = table.number(entryOffset + 4, 4);
    const auto offset =
        table.number(entryOffset + layout.sectionFileOffset(), layout.numberWidth());
    const auto size = table.number(entryOffset + layout.sectionSizeOffset(), layout.numberWidth());
    if (!name || !type || !offset || !size) {
        return std::nullopt;
    }
    return ElfSection{*name, *type, *offset, *size};
}

// Walks the notes one after another: three 32-bit numbers (name size, data size, type), then the
// name and the data, each padded to 4 bytes. In our note the 7-byte name is padded to 8, so its
// numbers start at 12 + 8 = 20 and the next note at 36. size must be the length of the block
// behind notes, because the loop test is what lets the three header numbers be dereferenced.
std::optional<FileVersion> versionFromNotes(const ByteView& notes, std::uint64_t size) {
    constexpr auto align4 = [](std::uint64_t n) { return (n + 3) / 4 * 4; };
    std::uint64_t offset = 0;
    while (offset + 12 <= size) {
        const auto nameSize = *notes.number(offset, 4);
        const auto descSize = *notes.number(offset + 4, 4);
        const auto type = *notes.number(offset + 8, 4);
        const std::uint64_t nameOffset = offset + 12;
        const std::uint64_t descOffset = nameOffset + align4(nameSize);
        if (notes.text(nameOffset, nameSize) == VersionNoteName && type == VersionNoteType &&
            descSize == 16) {
            const auto major = notes.number(descOffset, 4), minor = notes.number(descOffset + 4, 4),
                       release = notes.number(descOffset + 8, 4),
                       build = notes.number(descOffset + 12, 4);
            if (!major || !minor || !release || !build) {
                return std::nullopt;
            }
            return versionOf(*major, *minor, *release, *build);
        }
        // Grows by at least 12 each round, as 32-bit sizes cannot wrap the 64-bit sum, so the loop
        // ends.
        offset = descOffset + align4(descSize);
    }
    return std::nullopt;
}

std::optional<FileVersion> readElfVersion(std::ifstream& file, const Bytes& header) {
    constexpr unsigned char Elf64Class = 2, BigEndianData = 2;
    constexpr std::uint64_t NoteType = 7;
    const ElfLayout layout{header[4] == Elf64Class};
    const ByteView head(header, header[5] == BigEndianData);
    // The section count and the index of the names section follow the entry size. In a 64-bit file
    // they are at 0x3A, 0x3C and 0x3E, so the last one ends at byte 64, just where the header
    // block ends.
    const std::uint64_t entrySizeAt = layout.sectionEntrySizeOffset();
    const auto tableOffset = head.number(layout.sectionTableOffset(), layout.numberWidth());
    const auto entrySize = head.number(entrySizeAt, 2);
    const auto entryCount = head.number(entrySizeAt + 2, 2);
    const auto namesIndex = head.number(entrySizeAt + 4, 2);
    if (!tableOffset || !entrySize || !entryCount || !namesIndex || *namesIndex >= *entryCount) {
        return std::nullopt;
    }
    const auto tableBytes = readAt(file, *tableOffset, *entrySize * *entryCount);
    if (!tableBytes) {
        return std::nullopt;
    }
    const ByteView table(*tableBytes, header[5] == BigEndianData);
    // A section header holds its name as an offset into one section of strings, so that section is
    // loaded before names can be compared.
    const auto namesSection = elfSection(table, layout, *namesIndex * *entrySize);
    const auto namesBytes =
        namesSection ? readAt(file, namesSection->fileOffset, namesSection->size) : std::nullopt;
    if (!namesBytes) {
        return std::nullopt;
    }
    const ByteView names(*namesBytes, false);
    for (std::uint64_t index = 0; index < *entryCount; ++index) {
        const auto section = elfSection(table, layout, index * *entrySize);
        if (!section || section->type != NoteType || section->size > MaxNoteBytes ||
            names.cString(section->nameOffset) != VersionSection) {
            continue;
        }
        // The first section that passes the tests decides: if it cannot be read or holds no
        // version note, later sections are not tried.
        const auto noteBytes = readAt(file, section->fileOffset, section->size);
        if (!noteBytes) {
            return std::nullopt;
        }
        return versionFromNotes(ByteView(*noteBytes, header[5] == BigEndianData), section->size);
    }
    return std::nullopt;
}

// ---- PE: a Windows file's version resource ----

struct PeSection {
    std::uint64_t virtualAddress, virtualSize, fileOffset, fileSize;
};

class PeImage {
public:
    PeImage(std::ifstream& file, std::vector<PeSection> sections)
        : file_(file), sections_(std::move(sections)) {}

    // The bytes at a relative virtual address, read from the section that holds them.
    std::optional<Bytes> read(std::uint64_t rva, std::uint64_t size) const {
        for (const auto& section : sections_) {
            // The size in memory and the size in the file can differ, so the larger one decides
            // which section an address belongs to. With a section at 0x1000, 0x300 bytes in memory
            // and 0x200 in the file at 0x400, address 0x1010 is read from 0x410; 0x1250 also
            // belongs to it but has no bytes in the file and gives std::nullopt.
            const std::uint64_t span = std::max(section.virtualSize, section.fileSize);
            if (rva >= section.virtualAddress && rva - section.virtualAddress < span) {
                const std::uint64_t inSection = rva - section.virtualAddress;
                if (inSection > section.fileSize || section.fileSize - inSection < size) {
                    return std::nullopt;
                }
                return readAt(file_, section.fileOffset + inSection, size);
            }
        }
        return std::nullopt;
    }

private:
    std::ifstream& file_;
    std::vector<PeSection> sections_;
};

constexpr std::uint64_t ResourceDirectoryBytes = 16;
constexpr std::uint64_t ResourceEntryBytes = 8;
constexpr std::uint64_t SubdirectoryFlag = 0x80000000;
constexpr std::uint64_t VersionResourceType = 16;

// The entry of a resource directory at directoryOffset (inside the resource block) whose id is
// wantedId, or its first entry when no id is wanted; the entry's data offset.
std::optional<std::uint64_t> resourceEntry(const ByteView& block, std::uint64_t directoryOffset,
                                           std::optional<std::uint64_t> wantedId) {
    const auto named = block.number(directoryOffset + 12, 2);
    const auto numbered = block.number(directoryOffset + 14, 2);
    if (!named || !numbered) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < *named + *numbered; ++i) {
        const std::uint64_t entry =
            directoryOffset + ResourceDirectoryBytes + i * ResourceEntryBytes;
        const auto id = block.number(entry, 4);
        const auto data = block.number(entry + 4, 4);
        if (!id || !data) {
            return std::nullopt;
        }
        // Named entries come first in the table, so an id is compared only from index named on;
        // the first number of a named entry is not an id. The offset is returned with its
        // SubdirectoryFlag still in place, for the caller to test.
        if (!wantedId || (i >= *named && *id == *wantedId)) {
            return data;
        }
    }
    return std::nullopt;
}

// VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in UTF-16, padding to
// 32 bits, then VS_FIXEDFILEINFO with its signature and the two version words.
std::optional<FileVersion> versionFromVersionInfo(const Bytes& info) {
    // Three 16-bit numbers take 6 bytes, and 15 key characters with a closing zero take 32; the
    // sum of 38 is padded to 40.
    constexpr std::uint64_t FixedInfoOffset = 40;
    constexpr std::uint64_t FixedInfoBytes = 52;
    constexpr std::uint64_t FixedInfoSignature = 0xFEEF04BD;
    constexpr std::u16string_view Key = u"VS_VERSION_INFO";
    const ByteView view(info, false);
    for (std::size_t i = 0; i < Key.size(); ++i) {
        // An empty optional is unequal to any number, so a block that ends inside the key is
        // refused as well.
        if (view.number(6 + 2 * i, 2) != static_cast<std::uint64_t>(Key[i])) {
            return std::nullopt;
        }
    }
    const auto valueLength = view.number(2, 2);
    const auto signature = view.number(FixedInfoOffset, 4);
    const auto high = view.number(FixedInfoOffset + 8, 4);
    const auto low = view.number(FixedInfoOffset + 12, 4);
    if (!valueLength || *valueLength < FixedInfoBytes || signature != FixedInfoSignature || !high ||
        !low) {
        return std::nullopt;
    }
    // Each 32-bit number holds two parts, the upper half first: 0x00010002 and 0x00030004 give
    // 1.2.3.4.
    return versionOf(*high >> 16, *high & 0xFFFF, *low >> 16, *low & 0xFFFF);
}

std::optional<FileVersion> readPeVersion(std::ifstream& file, const Bytes& dosHeader) {
    constexpr std::uint64_t CoffBytes = 20;
    constexpr std::uint64_t SectionBytes = 40;
    constexpr std::uint64_t Pe32Magic = 0x10b, Pe32PlusMagic = 0x20b;
    constexpr std::uint64_t ResourceDirectoryIndex = 2;
    const auto peOffset = ByteView(dosHeader, false).number(0x3C, 4);
    const auto headers = peOffset ? readAt(file, *peOffset, 4 + CoffBytes) : std::nullopt;
    if (!headers || ByteView(*headers, false).number(0, 4) != 0x00004550) {  // "PE\0\0"
        return std::nullopt;
    }
    const ByteView coff(*headers, false);
    // Offsets here count from the PE signature, 4 bytes before the COFF header. headers holds
    // exactly 24 bytes, so neither number can be missing.
    const std::uint64_t sectionCount = *coff.number(6, 2);
    const std::uint64_t optionalSize = *coff.number(20, 2);
    const std::uint64_t optionalOffset = *peOffset + 4 + CoffBytes;
    const auto optional = readAt(file, optionalOffset, optionalSize);
    const auto sectionTable =
        readAt(file, optionalOffset + optionalSize, sectionCount * SectionBytes);
    if (!optional || !sectionTable) {
        return std::nullopt;
    }
    const ByteView optionalHeader(*optional, false);
    const auto magic = optionalHeader.number(0, 2);
    if (magic != Pe32Magic && magic != Pe32PlusMagic) {
        return std::nullopt;
    }
    // The directory table starts later in a PE32+ header because some fields before it are 64 bits
    // wide. A 32-bit count stands just before the table and each entry takes 8 bytes, so for PE32+
    // the count is at 108 and the resource entry at 112 + 2 * 8 = 128.
    const std::uint64_t directoriesOffset = magic == Pe32PlusMagic ? 112 : 96;
    const auto directoryCount = optionalHeader.number(directoriesOffset - 4, 4);
    const std::uint64_t resourceEntryOffset = directoriesOffset + ResourceDirectoryIndex * 8;
    const auto resourceRva = optionalHeader.number(resourceEntryOffset, 4);
    const auto resourceSize = optionalHeader.number(resourceEntryOffset + 4, 4);
    if (!directoryCount || *directoryCount <= ResourceDirectoryIndex || !resourceRva ||
        !resourceSize || *resourceSize == 0) {
        return std::nullopt;
    }
    std::vector<PeSection> sections;
    const ByteView table(*sectionTable, false);
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t entry = i * SectionBytes;
        sections.push_back(PeSection{*table.number(entry + 12, 4), *table.number(entry + 8, 4),
                                     *table.number(entry + 20, 4), *table.number(entry + 16, 4)});
    }
    const PeImage image(file, std::move(sections));
    const auto resources = image.read(*resourceRva, *resourceSize);
    if (!resources) {
        return std::nullopt;
    }
    // Three levels: type, name, language; the first name and language are taken.
    const ByteView block(*resources, false);
    // This finds the version type; each turn of the loop then goes one directory deeper,
    // 0x80000030 meaning the directory at 0x30 of the block. An entry without the flag ends the
    // descent early, and one that still has it after two turns is refused.
    std::optional<std::uint64_t> data = resourceEntry(block, 0, VersionResourceType);
    for (int level = 0; level < 2 && data && (*data & SubdirectoryFlag) != 0; ++level) {
        data = resourceEntry(block, *data & ~SubdirectoryFlag, std::nullopt);
    }
    if (!data || (*data & SubdirectoryFlag) != 0) {
        return std::nullopt;
    }
    // The data entry gives an address relative to the image, not to the resource block, so the
    // bytes are fetched through image again.
    const auto infoRva = block.number(*data, 4);
    const auto infoSize = block.number(*data + 4, 4);
    const auto info = infoRva && infoSize ? image.read(*infoRva, *infoSize) : std::nullopt;
    return info ? versionFromVersionInfo(*info) : std::nullopt;
}

}  // namespace

std::string FileVersion::text(bool withBuild) const {
    std::string result =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
    if (withBuild) {
        result += "." + std::to_string(build);
    }
    return result;
}

std::optional<FileVersion> readFileVersion(const std::filesystem::path& file) {
    // Enough for the larger, 64-bit ELF header and for the PE offset at 0x3C. A shorter file gives
    // std::nullopt whatever it starts with.
    constexpr std::uint64_t HeaderBytes = 64;
    std::ifstream stream(file, std::ios::binary);
    const auto header = stream ? readAt(stream, 0, HeaderBytes) : std::nullopt;
    if (!header) {
        return std::nullopt;
    }
    constexpr std::array<unsigned char, 4> ElfMagic{0x7F, 'E', 'L', 'F'};
    if (std::equal(ElfMagic.begin(), ElfMagic.end(), header->begin())) {
        return readElfVersion(stream, *header);
    }
    if ((*header)[0] == 'M' && (*header)[1] == 'Z') {
        return readPeVersion(stream, *header);
    }
    return std::nullopt;
}

}  // namespace platform
