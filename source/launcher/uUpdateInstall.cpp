#include "uUpdateInstall.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

#include "untUnzip.h"

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

// rename() replaces the target in one step; across file systems the file is copied beside the
// target first and renamed from there.
void MoveIntoPlace(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code failure;
    fs::rename(from, to, failure);
    if (!failure) {
        return;
    }
    if (failure != std::errc::cross_device_link) {
        throw fs::filesystem_error("cannot move into place", from, to, failure);
    }
    const fs::path beside = to.parent_path() / ("." + to.filename().string() + ".update");
    fs::copy_file(from, beside, fs::copy_options::overwrite_existing);
    fs::rename(beside, to);
}

}  // namespace

TUpdateInstallResult InstallUpdateArchive(const QString& archivePath, const QString& stagingFolder,
                                          const QString& targetFolder) {
    TUpdateInstallResult result;
    QDir(stagingFolder).removeRecursively();
    if (!QDir().mkpath(stagingFolder)) {
        result.Error = "cannot create the staging folder " + stagingFolder;
        return result;
    }
    try {
        const TZipExtractResult extracted = ExtractZipFile(archivePath, stagingFolder);
        result.Names = extracted.Names;
        if (extracted.Status == TZipStatus::NotZip) {
            result.Error = archivePath + " is not a ZIP archive";
        } else if (!extracted.IsComplete()) {
            result.Error = extracted.Error;
        } else if (extracted.Count == 0) {
            result.Error = archivePath + " holds no file";
        } else {
            const fs::path staging = PathOf(stagingFolder);
            const fs::path target = PathOf(targetFolder);
            for (const QString& name : extracted.Names) {
                const fs::path relative = PathOf(name);
                MoveIntoPlace(staging / relative, target / relative);
            }
            result.Ok = true;
        }
    } catch (const std::exception& failure) {
        result.Error = QString::fromUtf8(failure.what());
    }
    QDir(stagingFolder).removeRecursively();
    return result;
}
