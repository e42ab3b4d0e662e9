// ZIP extraction over libzip; the archive is read through a QIODevice.

#include "untUnzip.h"
#include "uPathText.h"

#include "CodePage.h"
#include "FileIo.h"

#include <QFile>

#include <zip.h>

#include <array>
#include <memory>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A read-only, seekable libzip source over an open QIODevice.
struct DeviceSource {
    QIODevice& device;
    zip_error_t error{};
};

zip_int64_t DeviceSourceCallback(void* userData, void* data, zip_uint64_t length,
                                 zip_source_cmd_t command) {
    auto& source = *static_cast<DeviceSource*>(userData);
    QIODevice& device = source.device;
    switch (command) {
        case ZIP_SOURCE_OPEN:
            return device.seek(0) ? 0 : (zip_error_set(&source.error, ZIP_ER_SEEK, 0), -1);
        case ZIP_SOURCE_READ: {
            const qint64 read = device.read(static_cast<char*>(data), static_cast<qint64>(length));
            if (read < 0) {
                zip_error_set(&source.error, ZIP_ER_READ, EIO);
            }
            return read;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(device.size());
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t offset = zip_source_seek_compute_offset(
                static_cast<zip_uint64_t>(device.pos()), static_cast<zip_uint64_t>(device.size()),
                data, length, &source.error);
            if (offset < 0 || !device.seek(offset)) {
                zip_error_set(&source.error, ZIP_ER_SEEK, EINVAL);
                return -1;
            }
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return device.pos();
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

// Names are stored as UTF-8 by current tools and in the code page by older Windows ones.
QString EntryName(zip_t* archive, zip_uint64_t index) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) {
        return {};
    }
    const QByteArray bytes(raw);
    const QString utf8 = QString::fromUtf8(bytes);
    if (utf8.toUtf8() == bytes) {
        return utf8;
    }
    return QString::fromStdString(platform::codepage::toUtf8(bytes.toStdString()));
}

// Why a name ("/" between folders) may not be written below the target folder; empty when it
// may.
QString UnsafeNameReason(const QString& path) {
    if (path.startsWith(u'/')) {
        return QStringLiteral("absolute name");
    }
    if (path.size() >= 2 && path.at(1) == u':') {
        return QStringLiteral("drive prefix");
    }
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) {
            return QStringLiteral("\"..\" in the name");
        }
    }
    if (parts.last().isEmpty() || parts.last() == QLatin1String(".")) {
        return QStringLiteral("no file name");
    }
    return {};
}

bool IsWithin(const fs::path& path, const fs::path& base) {
    const auto mismatch = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return mismatch.first == base.end();
}

// The file's mode bits for an archive made on a Unix system: executables stay executable,
// nothing beyond owner, group and others' read, write and execute is taken over.
std::optional<fs::perms> UnixPermissions(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX) {
        return std::nullopt;
    }
    // The Unix mode word as archivers store it: file type in the top bits, then permissions.
    constexpr zip_uint32_t FileTypeMask = 0170000;
    constexpr zip_uint32_t RegularFile = 0100000;
    const zip_uint32_t mode = attributes >> 16;
    if ((mode & FileTypeMask) != RegularFile) {
        return std::nullopt;
    }
    return fs::perms(mode & 0755) | fs::perms::owner_read | fs::perms::owner_write;
}

QString UnsupportedReason(const zip_stat_t& stat) {
    if (stat.encryption_method != ZIP_EM_NONE) {
        return QStringLiteral("encrypted entry");
    }
    if (stat.comp_method == ZIP_CM_SHRINK || stat.comp_method == ZIP_CM_IMPLODE ||
        !zip_compression_method_supported(stat.comp_method, 0)) {
        return QStringLiteral("unsupported compression method %1").arg(stat.comp_method);
    }
    return {};
}

class Extractor {
public:
    Extractor(zip_t* archive, const fs::path& targetFolder)
        : archive_(archive), base_(targetFolder) {}

    TZipExtractResult Run() {
        TZipExtractResult result;
        const zip_int64_t entries = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const QString name = EntryName(archive_, index);
            if (name.endsWith(u'/') || name.endsWith(u'\\')) {
                continue;  // folders are made by the files in them
            }
            // Archives made on Windows separate folders with "\"; the file is written, and
            // listed, under the name with "/".
            const QString written = QString(name).replace(u'\\', u'/');
            const QString failure = ExtractEntry(index, written);
            if (!failure.isEmpty()) {
                result.Status = TZipStatus::Failed;
                result.Error = QStringLiteral("entry \"%1\": %2").arg(name, failure);
                return result;
            }
            result.Names << written;
            ++result.Count;
        }
        return result;
    }

private:
    // Empty when the entry was written whole; else why it was not. Throws TZipError when the
    // target file cannot be created.
    QString ExtractEntry(zip_uint64_t index, const QString& name) {
        if (const QString reason = UnsafeNameReason(name); !reason.isEmpty()) {
            return QStringLiteral("refused: ") + reason;
        }
        zip_stat_t stat;
        if (zip_stat_index(archive_, index, 0, &stat) != 0) {
            return QString::fromUtf8(zip_strerror(archive_));
        }
        if (const QString reason = UnsupportedReason(stat); !reason.isEmpty()) {
            return reason;
        }
        const fs::path target = base_ / QStringToPath(name);
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        // A link already in the target folder must not carry the file elsewhere.
        if (!IsWithin(fs::weakly_canonical(target, error), base_)) {
            return QStringLiteral("refused: the target leaves the folder");
        }
        return WriteEntry(index, target);
    }

    QString WriteEntry(zip_uint64_t index, const fs::path& target) {
        EntryFile entry(zip_fopen_index(archive_, index, 0));
        if (!entry) {
            return QString::fromUtf8(zip_strerror(archive_));
        }
        try {
            platform::files::StagedFile file(target);
            std::array<char, 64 * 1024> buffer;
            zip_int64_t read = 0;
            while ((read = zip_fread(entry.get(), buffer.data(), buffer.size())) > 0) {
                file.Write(buffer.data(), static_cast<std::size_t>(read));
            }
            if (read < 0) {  // a CRC mismatch shows here, at the end of the data; nothing is kept
                return QString::fromUtf8(zip_file_strerror(entry.get()));
            }
            file.Commit(UnixPermissions(archive_, index));
        } catch (const platform::files::FileError& failure) {
            throw TZipError(failure.what());
        }
        return {};
    }

    zip_t* archive_;
    fs::path base_;
};

}  // namespace

TZipExtractResult ExtractZipStream(QIODevice& stream, const QString& targetFolder) {
    TZipExtractResult result;
    // libzip takes empty data for an empty archive; an empty download is no archive at all.
    if (stream.size() <= 0) {
        result.Status = TZipStatus::NotZip;
        result.Error = QStringLiteral("cannot read the archive: no data");
        return result;
    }
    DeviceSource device{stream};
    zip_error_init(&device.error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(DeviceSourceCallback, &device, &error);
    Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    if (!archive) {
        if (source) {
            zip_source_free(source);
        }
        result.Status =
            zip_error_code_zip(&error) == ZIP_ER_NOZIP ? TZipStatus::NotZip : TZipStatus::Failed;
        result.Error = QStringLiteral("cannot read the archive: ") +
                       QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_error_fini(&device.error);
        return result;
    }
    zip_error_fini(&error);
    std::error_code folderError;
    const fs::path base = QStringToPath(targetFolder);
    fs::create_directories(base, folderError);
    const fs::path canonicalBase = fs::weakly_canonical(base, folderError);
    result = Extractor(archive.get(), canonicalBase).Run();
    archive.reset();
    if (result.IsComplete()) {
        platform::files::syncFileSystemOf(canonicalBase);
    }
    zip_error_fini(&device.error);
    return result;
}

TZipExtractResult ExtractZipFile(const QString& zipPath, const QString& targetFolder) {
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TZipError(
            QStringLiteral("cannot open %1: %2").arg(zipPath, file.errorString()).toStdString());
    }
    return ExtractZipStream(file, targetFolder);
}
