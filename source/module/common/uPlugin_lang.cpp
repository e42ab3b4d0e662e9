#include "uPlugin_lang.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include "uEncrypt.h"
#include "uGlobal.h"
#include "uLogThread.h"

QString PluginLangFileName;

namespace {

// Entry names folded to one case; the first line of a name wins.
QHash<QString, QString> PluginLangList;

QString decodeLanguageFile(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return TEncryptClass::FromCodePageBytes(bytes);
}

// Lines end in CR LF, LF or CR. Split without a regular expression: one matches nothing in a
// text with a lone surrogate, which a UTF-16 file may hold, and the whole file became one line.
void loadTable(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = line.left(equals).toCaseFolded();
        if (!PluginLangList.contains(name))
            PluginLangList.insert(name, line.mid(equals + 1));
    }
}

}  // namespace

void SetPluginLangFile(const QString& Path) {
    if (!QFileInfo::exists(Path) || Path == PluginLangFileName)
        return;
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("SetPluginLangFile: ") + QFileInfo(Path).fileName());
    PluginLangFileName = Path;
    PluginLangList.clear();
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("SetPluginLangFile: %1 - %2").arg(Path, file.errorString()));
        return;
    }
    loadTable(decodeLanguageFile(file.readAll()));
}

QString GetPluginLangStr(const QString& Id, const QString& Default) {
    const auto entry =
        PluginLangList.constFind((QStringLiteral("IDS_STRING_") + Id).toCaseFolded());
    return entry == PluginLangList.constEnd() ? Default : *entry;
}

QString PluginLangFilePath(const QString& LangCode) {
    return QDir(AppInfo.ExePath).filePath(QStringLiteral("plugin/lang/lang_%1.dat").arg(LangCode));
}

bool IsValidLangCode(const QString& LangCode) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(LangCode).hasMatch();
}
