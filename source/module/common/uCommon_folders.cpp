// Special folders, folder creation and removal, file versions.

#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uPathText.h"

#include "FileVersion.h"
#include "SpecialFolders.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The size test keeps the root folder "/" from becoming an empty text.
QString WithoutClosingSeparator(const fs::path& folder) {
    QString text = PathToQString(folder);
    while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}

// Removes what it can below folder; a link is removed as a link and never followed.
void DeleteFolderContent(const fs::path& folder) {
    // Errors are kept per entry: one that cannot be examined or removed does not stop its
    // siblings. Only a failure of the iteration itself ends the loop.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        // The content goes first because fs::remove takes away a folder only when it is empty. The
        // status describes the link itself, so a link to a folder skips this branch.
        if (fs::is_directory(status)) {
            DeleteFolderContent(it->path());
        }
        std::error_code removeError;
        fs::remove(it->path(), removeError);  // a folder still holding files stays
    }
}

// Both desktop ids lead to the same folder; an id without a counterpart here gives no value, which
// callers see as an empty path.
std::optional<fs::path> FolderOfId(int folderId) {
    switch (folderId) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
            return platform::folders::desktop();
        case CSIDL_PERSONAL:
            return platform::folders::documents();
        case CSIDL_APPDATA:
            return platform::folders::roamingAppData();
        case CSIDL_LOCAL_APPDATA:
            return platform::folders::localAppData();
        case CSIDL_COMMON_APPDATA:
            return platform::folders::commonAppData();
        default:
            return std::nullopt;
    }
}

}  // namespace

// A failed creation is not reported: the path is returned whether or not the folder exists
// afterwards.
QString TCommonClass::GetSpecialFolderPath(int folderId, bool create) {
    const auto folder = FolderOfId(folderId);
    if (!folder || folder->empty()) {
        return {};
    }
    if (create) {
        ForceDirectoriesSafe(PathToQString(*folder));
    }
    return WithoutClosingSeparator(*folder);
}

// Never creates the folder. An empty result is passed on as it is, so no slash is added to a
// folder that was not found.
QString TCommonClass::GetSpecialFolderLocation(QWidget* /*ownerWindow*/, int folderId) {
    const QString folder = GetSpecialFolderPath(folderId, false);
    return folder.isEmpty() ? folder : TCommonClass::IncludeTrailingSlash(folder);
}

QString TCommonClass::GetLocalAppDataFolder() {
    return WithoutClosingSeparator(platform::folders::localAppData());
}

QString TCommonClass::GetCommonAppDataFolder() {
    return WithoutClosingSeparator(platform::folders::commonAppData());
}

QString TCommonClass::GetDocumentsFolder(bool create) {
    const fs::path folder = platform::folders::documents();
    if (create) {
        ForceDirectoriesSafe(PathToQString(folder));
    }
    return WithoutClosingSeparator(folder);
}

// Creates missing parents too and swallows the error; a caller that depends on the folder has to
// check for it.
void TCommonClass::ForceDirectoriesSafe(const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    std::error_code error;
    fs::create_directories(QStringToPath(folder), error);
}

// Also accepts a file or a link. Removal is best effort and silent, so part of the tree may
// remain.
void TCommonClass::DeleteFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    const fs::path root = QStringToPath(folder);
    std::error_code error;
    // Reading the status without following links matters here: if the path is a link to a folder,
    // only the link goes and the folder it points to keeps its content.
    const fs::file_status status = fs::symlink_status(root, error);
    if (error || !fs::exists(status)) {
        return;
    }
    if (fs::is_directory(status)) {
        DeleteFolderContent(root);
    }
    fs::remove(root, error);
}

// An empty text means either that no path was given or that no version could be read.
QString TCommonClass::GetFileVersionText(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const auto version = platform::readFileVersion(QStringToPath(path));
    return version ? QString::fromStdString(version->text(false)) : QString();
}
