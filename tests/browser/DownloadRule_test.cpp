/*
 * Checks the rules a download goes through: a suggested name is cut to one file name, joined to an
 * existing folder, given an id from its address and reported to the page as a script call. The
 * path rule refuses folder parts by itself, so it is tested both with raw names and with names
 * that passed the name rule. The list of running downloads is tested last, in one sequence,
 * because its answers depend on the adds, cancels and ends before them.
 */
#include "DownloadRule.h"
#include "DownloadItemList.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SafeDownloadName, KeepsTheLastComponentWithoutDangerousCharacters) {
    const std::pair<QString, QString> cases[] = {
        {"report.pdf", "report.pdf"},
        {"a b (1).txt", "a b (1).txt"},
        {QString::fromUtf8("보고서.hwp"), QString::fromUtf8("보고서.hwp")},
        {"../../etc/passwd", "passwd"},
        {"a\\..\\b.txt", "b.txt"},
        {"..%2F..%2Fx.txt", "%2F..%2Fx.txt"},  // decoded once by the engine, not again
        {"say \"hi\"\n.txt", "say hi.txt"},
        {"tab\there\r.txt", "tabhere.txt"},
        {"q?*<>|:.txt", "q.txt"},
        // Format characters: a right-to-left override would show "invoice_fdp.exe" reversed.
        {QString::fromUtf8("invoice_\u202Efdp.exe"), "invoice_fdp.exe"},
        {QString::fromUtf8("a\u200Bb\u2066c\uFEFF.txt"), "abc.txt"},
        // Above U+FFFF: tag characters go, other characters stay.
        {QString::fromUtf8("a\U000E0041\U000E007Fb.txt"), "ab.txt"},
        {QString::fromUtf8("\U0001F600.txt"), QString::fromUtf8("\U0001F600.txt")},
        {" .hidden. ", "hidden"},
        {"..", "download"},
        {"dir/", "download"},
        {"", "download"},
    };
    for (const auto& [suggested, safe] : cases) {
        EXPECT_EQ(SafeDownloadName(suggested), safe) << suggested.toStdString();
    }
}

TEST(DownloadPathIn, OnlyDirectlyInsideAnExistingFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Results are given under the folder's canonical path, so the expected values start from it
    // too; a temporary folder reached through a symbolic link would otherwise differ in text.
    const QString canonical = QFileInfo(folder.path()).canonicalFilePath();
    EXPECT_EQ(DownloadPathIn(folder.path(), "a.txt"), canonical + "/a.txt");
    EXPECT_EQ(DownloadPathIn(folder.path(), SafeDownloadName("../x.txt")), canonical + "/x.txt");
    // These names have not been through SafeDownloadName, so the refusal has to come from
    // DownloadPathIn alone.
    EXPECT_EQ(DownloadPathIn(folder.path(), "../x.txt"), std::nullopt);
    EXPECT_EQ(DownloadPathIn(folder.path(), "sub/x.txt"), std::nullopt);
    EXPECT_EQ(DownloadPathIn(folder.path(), ".."), std::nullopt);
    EXPECT_EQ(DownloadPathIn(folder.path() + "/missing", "a.txt"), std::nullopt);
}

TEST(DownloadFileId, FieldOfTheFileServerOrLastPartElsewhere) {
    const QString root = "http://files.test/fs";
    struct Case {
        QString url;
        bool inlineOrMulti;
        QString id;
    };
    // On the file server the id is counted from the end: the second last part when inlineOrMulti
    // is false, the third last when it is true. So ".../download/F123/name.txt" gives "F123" or
    // "download", and the extra "x" part brings "F123" back into third place. Elsewhere the id is
    // what follows the last separator, with "=" and "\" counting as well as "/".
    const Case cases[] = {
        {root + "/download/F123/name.txt", false, "F123"},
        {root + "/download/F123/name.txt", true, "download"},
        {root + "/download/F123/x/name.txt", true, "F123"},
        {"http://other.test/get?file=abc&id=77", false, "77"},
        {"http://other.test/a/b\\c", false, "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadFileId(c.url, root, c.inlineOrMulti), c.id) << c.url.toStdString();
    }
}

TEST(IsFileServerAddress, ComparesTheServerNotTheTextPrefix) {
    const QString root = "https://files.x.com";
    EXPECT_TRUE(IsFileServerAddress("https://files.x.com/download/F1/a.txt", root));
    EXPECT_TRUE(IsFileServerAddress("https://files.x.com:443/download/F1/a.txt", root + ":443"));
    EXPECT_FALSE(IsFileServerAddress("https://files.x.com.evil.net/download/F1/a.txt", root));
    // Text before "@" is user information, so the host here is evil.net although the address
    // starts with the root's text.
    EXPECT_FALSE(IsFileServerAddress("https://files.x.com@evil.net/download/F1/a.txt", root));
    // A root without a port means the scheme's default, 443 for https, so 8443 is another server.
    EXPECT_FALSE(IsFileServerAddress("https://files.x.com:8443/download/F1/a.txt", root));
    EXPECT_FALSE(IsFileServerAddress("https://files.x.com/a.txt", ""));
    // The id of a look-alike server is the last part of its address, not a field of it.
    EXPECT_EQ(DownloadFileId("https://files.x.com.evil.net/download/F1/a.txt", root, false),
              "a.txt");
}

TEST(DownloadUpdatedScript, TextsCannotBreakOutOfTheCall) {
    TDownloadReport report;
    report.WindowName = "app-main:0";
    report.Id = 7;
    report.FileId = "F1";
    report.FullPath = "/home/u/say \"hi\"\n\\x');alert(1);//.txt";
    report.InProgress = true;
    report.Percent = 40;
    report.TotalBytes = 100;
    report.ReceivedBytes = 40;
    // Quote, line break and backslash are escaped because they would end or change a double-quoted
    // literal. The single quote and the bracket have no effect inside one and stay as they are.
    EXPECT_EQ(DownloadUpdatedScript(report),
              "window.onDownloadUpdated(\"app-main:0\",7,\"F1\","
              "\"/home/u/say \\\"hi\\\"\\n\\\\x');alert(1);//.txt\","
              "false,false,false,true,false,false,-1,40,100,40);");
}

TEST(DownloadItemList, EachEndIsReportedOnceAndCancelReachesTheRunningDownload) {
    TDownloadItemList list;
    int cancels = 0;
    // The result tells whether the id was in the list already: false for the first add, true for
    // the repeat.
    EXPECT_FALSE(list.CheckAndAddDownloadItemCallback(1, [&] { ++cancels; }));
    EXPECT_TRUE(list.CheckAndAddDownloadItemCallback(1, [&] { ++cancels; }));
    EXPECT_FALSE(list.CheckAndAddDownloadItemCallback(2, nullptr));
    // The first end of id 1 gives 0 and a repeated one -2, which keeps it apart from the -1 of an
    // id that was never added.
    EXPECT_EQ(list.CheckAndDeleteDownloadItemCallback(1), 0);
    EXPECT_EQ(list.CheckAndDeleteDownloadItemCallback(1), -2);
    EXPECT_EQ(list.CheckAndDeleteDownloadItemCallback(9), -1);

    // Cancelling an unknown or an ended id does nothing, so the callback kept for id 1 must not
    // run.
    list.CancelDownloadItem(9);
    list.CancelDownloadItem(1);  // closed already
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(list.CheckAndAddDownloadItemCallback(3, [&] { ++cancels; }));
    list.CancelDownloadItem(3);
    list.CancelDownloadItem(3);
    EXPECT_EQ(cancels, 1);
    // The engine's own cancelled update after a cancel is the one end the page hears.
    EXPECT_EQ(list.CheckAndDeleteDownloadItemCallback(3), -1);
    // Id 2 was added without a callback and still ends normally, untouched by the cancel of id 3.
    EXPECT_EQ(list.CheckAndDeleteDownloadItemCallback(2), 1);
}

}  // namespace
