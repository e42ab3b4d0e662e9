// File sizes, unique names, folder walks, checksums and copies.

#include "uCommon_files.h"
#include "uGlobal.h"
#include "uPathText.h"

#include "FileIo.h"
#include "Process.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

// Failure is reported as 0, so callers cannot tell a missing file from an empty one.
qint64 TCommonClass::GetFileSize64(const QString& path) {
    if (path.isEmpty()) {
        return 0;
    }
    std::error_code error;
    const auto size = fs::file_size(QStringToPath(path), error);
    return error ? 0 : static_cast<qint64>(size);
}

// Linux has no exclusive open: a file counts as in use when it cannot be opened for reading
// and writing, or when a process of this user runs it as its program.
bool TCommonClass::IsFileInUse(const QString& path) {
    const fs::path file = QStringToPath(path);
    std::error_code error;
    if (path.isEmpty() || !fs::is_regular_file(file, error)) {
        return false;
    }
    if (!platform::files::openForReadWrite(file)) {
        return true;
    }
    return !platform::process::findByExecutable(file).empty();
}

namespace {

// Looks at the name itself without following a link, so a dangling link also counts as taken.
bool NameTaken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

// The name is only tested, not reserved: another process can still take it before the caller
// creates the file.
fs::path TCommonClass::GetUniqueFileName(const fs::path& path) {
    if (!NameTaken(path)) {
        return path;
    }
    // The extension is the file name's own; a leading dot starts a name, not an extension.
    const std::string name = path.filename().native();
    // Only the last dot splits the name: "a.tar.gz" becomes "a.tar(1).gz", while ".profile" has no
    // extension and becomes ".profile(1)".
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int number = 1; number <= UniqueFileNameLimit; ++number) {
        const fs::path candidate =
            path.parent_path() / (stem + '(' + std::to_string(number) + ')' + extension);
        if (!NameTaken(candidate)) {
            return candidate;
        }
    }
    return {};
}

QString TCommonClass::GetUniqueFileName(const QString& path) {
    return PathToQString(GetUniqueFileName(QStringToPath(path)));
}

namespace {

constexpr char RandomAlphabet[] = "0123456789ABCDEFGHKMNPQRSTUVWXYZ";

// One generator for the process, seeded once: reseeding from the clock on every call would
// give two calls in the same tick the same characters.
std::mutex randomLock;
// Callers must hold randomLock while they draw, because the generator's state is shared by all
// threads.
std::mt19937& RandomGenerator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Returns an empty text for a count of zero or less. It takes randomLock itself, so it must not be
// called with that lock held.
QString RandomString(int count) {
    QString text;
    text.reserve(std::max(count, 0));
    std::lock_guard lock(randomLock);
    for (int left = count; left > 0;) {
        // Each character uses 5 bits, an index into the 32-character alphabet, and one draw serves
        // at most six characters. A count of 8 takes 30 bits for six characters, then 10 bits for
        // the last two.
        const int bits = std::min(5 * left, 30);
        std::uniform_int_distribution<quint32> draw(0, (quint32{1} << bits) - 2);
        quint32 number = draw(RandomGenerator());
        for (int i = 0; i < bits / 5; ++i, number >>= 5) {
            text += QLatin1Char(RandomAlphabet[number & 31]);
        }
        left -= bits / 5;
    }
    return text;
}

}  // namespace

QString TCommonClass::GetRandomString(int count) {
    return RandomString(count);
}

// The id has 20 characters: 17 digits of local time down to the millisecond, then 3 random ones.
QString TCommonClass::GetTimeStampId() {
    // Ids handed out within the same millisecond differ in their random part.
    static std::mutex stampLock;
    // Both statics are guarded by stampLock. The set holds just the suffixes used with lastStamp
    // and is emptied when the stamp changes, so it does not grow over the process's life.
    static QString lastStamp;
    static std::set<QString> suffixesOfLastStamp;
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    std::lock_guard lock(stampLock);
    if (stamp != lastStamp) {
        lastStamp = stamp;
        suffixesOfLastStamp.clear();
    }
    QString suffix;
    // insert reports false for a suffix already used with this stamp, which forces another draw.
    // randomLock is taken inside stampLock here; keep that order if another path ever needs both.
    do {
        suffix = RandomString(3);
    } while (!suffixesOfLastStamp.insert(suffix).second);
    return stamp + suffix;
}

namespace {

bool IsHiddenName(const fs::path& path) {
    return path.filename().native().starts_with('.');
}

// Links to folders are neither listed nor walked, so a link loop cannot recurse.
int WalkFolder(const fs::path& folder, bool recursive, const QString& baseName, QStringList& paths,
               QStringList& folderNames) {
    // The two lists grow in step, one entry each, so an index in one fits the other. A folder adds
    // itself before its content and is included in the count.
    paths << PathToQString(folder);
    folderNames << baseName;
    int count = 1;
    const QString ownName = PathToQString(folder.filename());
    // Walking /x/a that holds b/c.txt records an empty name for a, "a" for b and "a/b" for c.txt.
    const QString relativeName = baseName.isEmpty() ? ownName : baseName + u'/' + ownName;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path entry = it->path();
        if (IsHiddenName(entry)) {
            continue;
        }
        std::error_code statusError;
        const bool isLink = it->is_symlink(statusError);
        const bool isFolder = it->is_directory(statusError);
        if (isFolder && isLink) {
            continue;
        }
        // The recursive call lists the subfolder itself, so falling through would add it twice.
        // Without recursion the subfolder is listed below like a file, and its content is left
        // out.
        if (isFolder && recursive) {
            count += WalkFolder(entry, recursive, relativeName, paths, folderNames);
            continue;
        }
        paths << PathToQString(entry);
        folderNames << relativeName;
        ++count;
    }
    return count;
}

}  // namespace

int TCommonClass::GetFolderFiles(const QString& folder, bool recursive, QStringList& paths,
                                 QStringList& folderNames) {
    fs::path root = QStringToPath(folder);
    // The has_relative_path test ends the loop at "/", which has no file name and is its own
    // parent.
    while (root.has_relative_path() && !root.has_filename()) {
        root = root.parent_path();  // "a/b/" names the folder b
    }
    return WalkFolder(root, recursive, QString(), paths, folderNames);
}

quint32 TCommonClass::GetCheckSum(const QString& path) {
    return GetCheckSum(QStringToPath(path));
}

// Samples the file rather than summing all of it: at most 500 words of 4 bytes, starting at the
// middle word. A change outside that stretch leaves the result the same, and 0 also stands for
// failure.
quint32 TCommonClass::GetCheckSum(const fs::path& file) {
    std::error_code error;
    if (file.empty() || fs::is_directory(file, error) || !fs::exists(file, error)) {
        return 0;
    }
    constexpr std::uintmax_t MaxWords = 500;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TCommonClass.GetCheckSum Error: ") +
                                                    QString::fromStdString(error.message()));
        return 0;
    }
    const std::uintmax_t words = size / 4;
    const std::uintmax_t middle = words / 2;
    // Files under 12 bytes end here. The test also keeps the unsigned subtraction below from
    // wrapping: with no words at all, 0 - 0 - 1 would become a huge number.
    if (words < middle + 2) {
        return 0;
    }
    // The last whole word is left out. A file of 4000 bytes has 1000 words, so 499 are summed from
    // word 500; one of 8000 bytes reaches the limit of 500.
    const std::uintmax_t count = std::min(words - middle - 1, MaxWords);
    std::ifstream stream(file, std::ios::binary);
    std::vector<unsigned char> bytes(count * 4);
    stream.seekg(static_cast<std::streamoff>(middle * 4));
    if (!stream.read(reinterpret_cast<char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()))) {
        LogThread->Log(
            QStringLiteral("EVENT"),
            QStringLiteral("TCommonClass.GetCheckSum Error: cannot read ") + PathToQString(file));
        return 0;
    }
    quint32 sum = 0;
    // Words are assembled lowest byte first, so the sum does not depend on the machine's byte
    // order; it wraps modulo 2^32.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        sum += quint32(bytes[i]) | quint32(bytes[i + 1]) << 8 | quint32(bytes[i + 2]) << 16 |
               quint32(bytes[i + 3]) << 24;
    }
    return sum;
}

namespace {

// Copies one file beside its target and renames it into place, so the target is never half
// written and a running program file is replaced rather than overwritten.
void CopyFileWhole(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    // The staging name lies in the target's own folder because a rename cannot cross file systems.
    fs::path staging = to;
    staging += ".copying";
    fs::copy_file(from, staging, fs::copy_options::overwrite_existing);
    std::error_code error;
    // The non-throwing form leaves room to remove the staging file before the failure is raised.
    fs::rename(staging, to, error);
    if (error) {
        fs::remove(staging);
        throw fs::filesystem_error("cannot move the copy into place", staging, to, error);
    }
}

// Merges into an existing target folder: files of the same name are replaced, others stay. The
// first failure throws and ends the whole copy.
void CopyTree(const fs::path& from, const fs::path& to) {
    if (!fs::is_directory(fs::symlink_status(from))) {
        CopyFileWhole(from, to);
        return;
    }
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        CopyTree(entry.path(), to / entry.path().filename());
    }
}

}  // namespace

// Entries copied before a failure are not rolled back, so a nonzero result can leave a partly
// updated target.
int TCommonClass::ShellCopyFiles(const QString& from, const QString& to) {
    if (from.isEmpty() || to.isEmpty()) {
        return EINVAL;
    }
    try {
        CopyTree(QStringToPath(from), QStringToPath(to));
        return 0;
    } catch (const fs::filesystem_error& failure) {
        // A failure without a code becomes EIO, since 0 would read as success.
        return failure.code().value() != 0 ? failure.code().value() : EIO;
    }
}
