#include "uSoundInfo.h"

#include "CodePage.h"
#include "SharedLibrary.h"
#include "TrustedFile.h"
#include "uGlobal.h"
#include "uSoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <string>

TSoundInfo SoundInfo;

// The sounds live in a static library: registering them here keeps them linked in.
static void RegisterBuiltInSounds() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    (void)registered;
}

namespace {

constexpr int TextFieldSize = 256;
constexpr int KindOffset = 4;
constexpr int DisplayNameOffset = 5;
constexpr int SoundNameOffset = DisplayNameOffset + TextFieldSize;

// The text in the code page, shortened by whole characters to at most 255 bytes.
std::string CodePageText(QString text) {
    std::string bytes = platform::codepage::fromUtf8(text.toStdString());
    while (bytes.size() > TextFieldSize - 1) {
        text.chop(1);
        bytes = platform::codepage::fromUtf8(text.toStdString());
    }
    return bytes;
}

void PutText(QByteArray& record, int offset, const QString& text) {
    const std::string bytes = CodePageText(text);
    record[offset] = static_cast<char>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset + 1);
}

QString TakeText(const QByteArray& record, int offset) {
    const auto length = static_cast<unsigned char>(record.at(offset));
    const std::string bytes = record.mid(offset + 1, length).toStdString();
    return QString::fromStdString(platform::codepage::toUtf8(bytes));
}

}  // namespace

QByteArray TSoundEntry::ToRecord() const {
    QByteArray record(RecordSize, '\0');
    const auto index = static_cast<quint32>(Index);
    for (int i = 0; i < 4; ++i) {
        record[i] = static_cast<char>(index >> (8 * i));
    }
    record[KindOffset] = static_cast<char>(Kind);
    PutText(record, DisplayNameOffset, DisplayName);
    PutText(record, SoundNameOffset, SoundName);
    return record;
}

bool TSoundEntry::ApplyStoredRecord(const QByteArray& record) {
    if (record.size() != RecordSize) {
        return false;
    }
    Kind = static_cast<quint8>(record.at(KindOffset));
    SoundName = TakeText(record, SoundNameOffset);
    return true;
}

TSoundInfo::TSoundInfo() {
    InitDefaults();
}

void TSoundInfo::InitDefaults() {
    NotiSound = {0, skResource, QString::fromUtf8("알림 수신"), QStringLiteral("NOTI_SOUND")};
    ShakeSound = {1, skResource, QString::fromUtf8("창 흔들기"), QStringLiteral("SHAKE_SOUND")};
}

std::optional<QUrl> TSoundInfo::SoundSource(const TSoundEntry& entry) {
    RegisterBuiltInSounds();
    if (entry.Kind == skResource) {
        const QString resource = QStringLiteral(":/sounds/") + entry.SoundName + ".wav";
        if (!entry.SoundName.contains(u'/') && QFileInfo::exists(resource)) {
            return QUrl(QStringLiteral("qrc") + resource);
        }
    } else if (entry.Kind == skFile && QFileInfo(entry.SoundName).isFile()) {
        return QUrl::fromLocalFile(QFileInfo(entry.SoundName).absoluteFilePath());
    }
    return std::nullopt;
}

namespace {

// The sound module beside the program; a test, whose program has none beside it, names the one
// it built in $NEMRIX_SOUND_MODULE. Loaded only when no other user can have written it.
std::unique_ptr<platform::SharedLibrary> OpenSoundModule(std::string& error) {
    QString file = QDir(QCoreApplication::applicationDirPath()).filePath(SoundModuleFileName);
    if (!QFileInfo::exists(file) && qEnvironmentVariableIsSet("NEMRIX_SOUND_MODULE")) {
        file = qEnvironmentVariable("NEMRIX_SOUND_MODULE");
    }
    const std::string path = QFile::encodeName(file).toStdString();
    if (!platform::files::isTrustedExecutable(path, &error)) {
        return nullptr;
    }
    return platform::SharedLibrary::open(path, &error);
}

struct TSoundModule {
    std::unique_ptr<platform::SharedLibrary> Library;
    TSoundPlayFunction Play = nullptr;
};

std::unique_ptr<TSoundModule> LoadSoundModule() {
    auto module = std::make_unique<TSoundModule>();
    std::string error;
    module->Library = OpenSoundModule(error);
    if (module->Library) {
        module->Library->bind(module->Play, SoundPlayFunctionName, error);
    }
    if (module->Play == nullptr) {
        LogThread->Log(QStringLiteral("ERROR"),
                       QStringLiteral("Sound Error: ") + QString::fromStdString(error));
    }
    return module;
}

// Loaded once and kept to the end of the program (its players live as long); Play is nullptr
// when the module cannot be loaded, which the first attempt logs.
TSoundPlayFunction SoundPlayFunction() {
    static const TSoundModule* module = LoadSoundModule().release();
    return module->Play;
}

}  // namespace

void TSoundInfo::Play(const TSoundEntry& entry) {
    const auto source = SoundSource(entry);
    if (!source || QCoreApplication::instance() == nullptr) {
        return;
    }
    if (const auto play = SoundPlayFunction()) {
        FPlayer = play(FPlayer.data(), &*source);
    }
}
