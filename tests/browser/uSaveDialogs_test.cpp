// Texts saved from the page: UTF-16 little-endian with its mark, every line ended by CR LF.

#include "uSaveDialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Appends each unit low byte first, so U+D55C becomes 5C D5. The loop stops at the first zero
// unit, so an expected text cannot contain a NUL, and no byte order mark is added here.
QByteArray Utf16(const char16_t* text) {
    QByteArray bytes;
    for (; *text; ++text) {
        bytes.append(char(*text & 0xFF)).append(char(*text >> 8));
    }
    return bytes;
}

// A file that cannot be opened reads as empty. The write test still notices this, because its
// shortest expected content, for the empty text, is the two-byte mark.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SaveText, EveryLineEndsWithCrLfInUtf16AfterTheByteOrderMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    const QByteArray mark("\xFF\xFE", 2);
    struct Case {
        QString text;
        const char16_t* lines;
    };
    for (const Case& c :
         {Case{"a\nb", u"a\r\nb\r\n"}, Case{"a\r\nb\rc", u"a\r\nb\r\nc\r\n"},
          Case{"한글\n", u"한글\r\n"}, Case{"", u""}, Case{"x\n\ny", u"x\r\n\r\ny\r\n"}}) {
        WriteTextLines(path, c.text);  // replaces the file each time
        EXPECT_EQ(ReadAll(path), mark + Utf16(c.lines)) << c.text.toStdString();
    }
}

TEST(SaveText, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    try {
        WriteTextLines("/proc/no-such-folder/a.txt", "a");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/proc/no-such-folder/a.txt"), std::string::npos);
    }
}

}  // namespace
