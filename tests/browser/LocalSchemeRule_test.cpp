/*
 * Checks the rules for serving local files to the page: turning an address into a path,
 * recognising the application's origin, keeping files inside allowed folders and choosing a MIME
 * type. The path rule works on text alone and resolves ".." without asking whether the place is
 * allowed; the folder rule then needs real files, since it follows links.
 */
#include "LocalSchemeRule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LocalUrlToPath, MapsAddressesToLinuxPaths) {
    struct Case {
        const char* url;
        const char* scheme;
        std::optional<QString> path;
    };
    // After the scheme come "//" and an absolute path, so three slashes are the least, and a
    // fourth is folded away. Dot parts are resolved after decoding, so "%2E%2E" climbs like "..":
    // "/tmp/r/%2E%2E/x.png" becomes "/tmp/x.png". A decoded NUL is refused, as it would cut the
    // name short in system calls.
    const Case cases[] = {
        {"local:///home/u/a.png", "local", "/home/u/a.png"},
        {"local:////home/u/a.png", "local", "/home/u/a.png"},
        {"local:///home/u/a%20b.png", "local", "/home/u/a b.png"},
        {"local:///home/u/a.png?v=2", "local", "/home/u/a.png"},
        {"local:///home/u/a.png#top", "local", "/home/u/a.png"},
        // The query is cut before decoding: an encoded "?" belongs to the name.
        {"local:///home/u/what%3F.png?v=2", "local", "/home/u/what?.png"},
        {"local:///home/u/%ED%95%9C.png", "local", QString::fromUtf8("/home/u/한.png")},
        {"localres:///opt/r/images/x.gif", "localres", "/opt/r/images/x.gif"},
        {"local:///tmp/r/../../etc/passwd", "local", "/etc/passwd"},
        {"local:///tmp/r/%2E%2E/x.png", "local", "/tmp/x.png"},
        // Wrong prefixes name no file at all.
        {"local://home/u/a.png", "local", std::nullopt},
        {"localres:///home/u/a.png", "local", std::nullopt},
        {"local:/home/u/a.png", "local", std::nullopt},
        {"local:///", "local", std::nullopt},
        {"local:///tmp/a%00.png", "local", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalUrlToPath(QString::fromUtf8(c.url), QString::fromLatin1(c.scheme)), c.path)
            << c.url;
    }
}

TEST(IsAppOrigin, ComparesSchemeHostAndPort) {
    const QUrl app("http://127.0.0.1:7880/nemrix/");
    EXPECT_TRUE(IsAppOrigin(QUrl("http://127.0.0.1:7880"), app));
    // Port 80 is the default for http, so leaving it out makes no difference.
    EXPECT_TRUE(IsAppOrigin(QUrl("http://example.test"), QUrl("http://example.test:80/app/")));
    EXPECT_FALSE(IsAppOrigin(QUrl("http://127.0.0.1:7881"), app));
    EXPECT_FALSE(IsAppOrigin(QUrl("https://127.0.0.1:7880"), app));
    EXPECT_FALSE(IsAppOrigin(QUrl("http://localhost:7880"), app));
    EXPECT_FALSE(IsAppOrigin(QUrl("local:///tmp/a.html"), app));
    EXPECT_FALSE(IsAppOrigin(QUrl(), app));
    // Two empty addresses are equal but still name no origin.
    EXPECT_FALSE(IsAppOrigin(QUrl(), QUrl()));
}

TEST(FileUnderRoots, KeepsFilesInsideTheRoots) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir top(folder.path());
    // "rootx" begins with the text "root", so comparing paths as plain text without a separator
    // would wrongly let its file in.
    ASSERT_TRUE(top.mkpath("root/sub") && top.mkpath("rootx"));
    for (const char* name : {"root/sub/a.png", "rootx/b.png", "outside.png"}) {
        QFile file(top.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link lies inside the root while its target lies outside, so only the resolved path shows
    // that it must be refused.
    ASSERT_TRUE(QFile::link(top.filePath("outside.png"), top.filePath("root/link.png")));
    // The empty and the missing root come first: they must neither admit every file nor stop the
    // search before the real root.
    const QStringList roots{QString(), top.filePath("missing"), top.filePath("root")};

    EXPECT_EQ(FileUnderRoots(top.filePath("root/sub/a.png"), roots),
              QFileInfo(top.filePath("root/sub/a.png")).canonicalFilePath());
    EXPECT_EQ(FileUnderRoots(top.filePath("root/sub/../sub/a.png"), roots),
              QFileInfo(top.filePath("root/sub/a.png")).canonicalFilePath());
    // The file exists, so the refusal is due to its place and not to a failed lookup.
    EXPECT_EQ(FileUnderRoots(top.filePath("root/../outside.png"), roots), std::nullopt);
    EXPECT_EQ(FileUnderRoots(top.filePath("root/link.png"), roots), std::nullopt);
    EXPECT_EQ(FileUnderRoots(top.filePath("rootx/b.png"), roots), std::nullopt);
    // A folder is no file to serve, even inside a root.
    EXPECT_EQ(FileUnderRoots(top.filePath("root/sub"), roots), std::nullopt);
    EXPECT_EQ(FileUnderRoots(top.filePath("root/none.png"), roots), std::nullopt);
}

TEST(LocalFileMimeType, FixedTypesThenTheDatabaseAndDocumentsAsPlainText) {
    // None of these files exists, so the type comes from the name alone, and the case of the
    // extension does not matter. HTML, SVG and XML could carry script and are given as plain text,
    // which the engine displays without running.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.png", "image/png"},
        {"/a/b.JPG", "image/jpeg"},
        {"/a/b.gif", "image/gif"},
        {"/a/b.webp", "image/webp"},
        {"/a/b.bmp", "image/bmp"},
        {"/a/b.css", "text/css"},
        {"/a/b.js", "text/javascript"},
        {"/a/b.pdf", "application/pdf"},
        {"/a/b.txt", "text/plain"},
        {"/a/b.html", "text/plain"},
        {"/a/b.HTM", "text/plain"},
        {"/a/b.svg", "text/plain"},
        {"/a/b.xml", "text/plain"},
        {"/a/b.xhtml", "text/plain"},
        {"/a/b.unknownext", "application/octet-stream"},
        {"/a/noextension", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases) {
        EXPECT_EQ(LocalFileMimeType(QString::fromLatin1(path)), QString::fromLatin1(mime)) << path;
    }
}

}  // namespace
