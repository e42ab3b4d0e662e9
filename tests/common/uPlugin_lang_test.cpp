/*
 * Checks how a language file is decoded into texts that GetPluginLangStr finds by id, and how the
 * stored InstallLang value picks that file. The fixture writes raw bytes to the path
 * PluginLangFilePath gives for a code, SetPluginLangFile loads them, and lookups with a
 * recognisable default show what was kept. The loaded table and PluginLangFileName are shared
 * state that outlasts a load, so the order of loads within a test matters.
 */
#include "uPlugin_lang.h"

#include <QFile>
#include <QStringEncoder>

#include <Registry.h>
#include "settings_fixture.h"
#include "uEncrypt.h"
#include "uRegInfo.h"

namespace {

// Each line probes one parsing rule: the three line endings, a lower-case prefix, a blank before
// the equals sign, a value that holds an equals sign, an empty value, a line with no equals sign
// and a repeated id.
const QString kContent = QStringLiteral(
    "IDS_STRING_1000=제플로 메신저\r\n"
    "ids_string_1442=%s 받은 파일\n"
    "IDS_STRING_1001 =blank before equals\r"
    "IDS_STRING_1002=a=b\r\n"
    "IDS_STRING_1003=\r\n"
    "no equals sign here\r\n"
    "IDS_STRING_1002=second wins not\r\n");

class PluginLangTest : public SettingsTest {
protected:
    // Returns the full path for SetPluginLangFile. The QFile is closed when the method ends, so
    // the bytes are on disk before the caller loads them.
    QString writeLangFile(const QString& code, const QByteArray& bytes) {
        QDir(dir_.path()).mkpath(QStringLiteral("plugin/lang"));
        const QString file = PluginLangFilePath(code);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }
};

// QStringEncoder writes no byte order mark by default, so the caller supplies the one that fits
// the encoding.
QByteArray encoded(QStringConverter::Encoding encoding, const QByteArray& bom) {
    return bom + QStringEncoder(encoding).encode(kContent);
}

TEST_F(PluginLangTest, EveryEncodingGivesTheSameTexts) {
    unsetenv("NEMRIX_CODEPAGE");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cp949 bytes carry no byte order mark, unlike the others. The last case gives its length
    // of 10 because the literal holds zero bytes, which would otherwise end it early.
    const Case cases[] = {
        {"utf16le", encoded(QStringConverter::Utf16LE, "\xFF\xFE")},
        {"utf16be", encoded(QStringConverter::Utf16BE, "\xFE\xFF")},
        {"utf8", encoded(QStringConverter::Utf8, "\xEF\xBB\xBF")},
        {"cp949", TEncryptClass::CodePageBytes(kContent)},
        // A lone surrogate (an editor's broken save) spoils its own line only.
        {"utf16le with a lone surrogate",
         QByteArray("\xFF\xFE#\0\x00\xD8\r\0\n\0", 10) +
             QStringEncoder(QStringConverter::Utf16LE).encode(kContent)},
    };
    int code = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new code for each pass gives a new path (2001, 2002 and so on); a path that is already
        // loaded would not be read again.
        SetPluginLangFile(writeLangFile(QString::number(++code), c.bytes));
        EXPECT_EQ(GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("x")), u"제플로 메신저");
        EXPECT_EQ(GetPluginLangStr(QStringLiteral("1442"), QStringLiteral("x")), u"%s 받은 파일");
        // The blank before the equals sign stays part of the id, so "1001" is not found and the
        // default comes back.
        EXPECT_EQ(GetPluginLangStr(QStringLiteral("1001"), QStringLiteral("dflt")), u"dflt");
        // The text is split at the first equals sign, and the first of two lines with the same id
        // wins.
        EXPECT_EQ(GetPluginLangStr(QStringLiteral("1002"), QStringLiteral("x")), u"a=b");
        // An id stored with an empty text counts as found: the answer is empty, not the default
        // "x".
        EXPECT_EQ(GetPluginLangStr(QStringLiteral("1003"), QStringLiteral("x")), QString());
        EXPECT_EQ(GetPluginLangStr(QStringLiteral("9999"), QStringLiteral("dflt")), u"dflt");
    }
}

TEST_F(PluginLangTest, MissingOrSameFileLeavesTheTableAsItWas) {
    const QString first =
        writeLangFile(QStringLiteral("3001"), QByteArray("\xEF\xBB\xBFIDS_STRING_1=one"));
    SetPluginLangFile(first);
    SetPluginLangFile(path(QStringLiteral("plugin/lang/lang_4040.dat")));
    EXPECT_EQ(PluginLangFileName, first);
    EXPECT_EQ(GetPluginLangStr(QStringLiteral("1"), QString()), u"one");

    // The same path is not read again, even when the file changed.
    writeLangFile(QStringLiteral("3001"), QByteArray("\xEF\xBB\xBFIDS_STRING_1=two"));
    SetPluginLangFile(first);
    EXPECT_EQ(GetPluginLangStr(QStringLiteral("1"), QString()), u"one");
}

TEST_F(PluginLangTest, InstallLangSelectsTheFileOnlyWhenItIsDigitsAndExists) {
    namespace reg = platform::registry;
    writeLangFile(QStringLiteral("1033"), QByteArray("\xEF\xBB\xBFIDS_STRING_1000=Messenger"));
    // A folder that a code climbing out of "lang_<code>" could pass through to reach a file.
    QDir(dir_.path()).mkpath(QStringLiteral("plugin/lang/lang_x"));
    struct Case {
        const char* stored;
        const char* lang;
    };
    // Lang keeps its value when a code is refused, so the accepted code has to come last; the
    // first two passes must still see 1042.
    const Case cases[] = {
        {"9999", "1042"},            // no such file: the table stays
        {"x/../lang_1033", "1042"},  // names an existing file, but is not a number
        {"1033", "1033"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor", true)
            ->writeString("InstallLang", c.stored);
        TRegInfo::GetCommonRegInfo();
        EXPECT_EQ(ProductInstallInfo.Lang, QString::fromLatin1(c.lang));
    }
    // Reading the settings also loaded the chosen file, as no call here does so directly.
    EXPECT_EQ(GetPluginLangStr(QStringLiteral("1000"), QString()), u"Messenger");
}

TEST(PluginLangCodeTest, OnlyDecimalDigitsAreCodes) {
    for (const char* code : {"1042", "0", "123456789"})
        EXPECT_TRUE(IsValidLangCode(QString::fromLatin1(code))) << code;
    // Ten digits are one too many, while nine still pass. The last entry holds full-width digits,
    // which Unicode counts as digits but which are refused here.
    for (const char* code : {"", "10a", "../1", "1 ", "1234567890", "１０４２"})
        EXPECT_FALSE(IsValidLangCode(QString::fromUtf8(code))) << code;
}

}  // namespace
