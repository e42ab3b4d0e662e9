#pragma once
// Extraction of ZIP archives into a folder: every entry in central-directory order, CRC checked,
// each file written beside its target and renamed into place only when whole.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <stdexcept>

enum class TZipStatus {
    Complete,  // every file entry was extracted
    NotZip,    // the data is no ZIP archive; nothing was extracted
    Failed,    // an entry could not be extracted (Error says which and why); the walk stopped
};

struct TZipExtractResult {
    int Count = 0;      // file entries extracted, in archive order
    QStringList Names;  // the names they were written under, with "/" between folders (also
                        // where the archive has "\")
    TZipStatus Status = TZipStatus::Complete;
    QString Error;

    bool IsComplete() const { return Status == TZipStatus::Complete; }
};

// An archive that cannot be opened or a target file that cannot be created; the entries
// extracted before it stay.
class TZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Entries whose names are absolute, carry a drive or root prefix, or contain ".." are refused,
// as is any target that would resolve outside targetFolder. "Shrunk" and "imploded" entries
// are reported as an unsupported compression.
TZipExtractResult ExtractZipStream(QIODevice& stream, const QString& targetFolder);
TZipExtractResult ExtractZipFile(const QString& zipPath, const QString& targetFolder);
