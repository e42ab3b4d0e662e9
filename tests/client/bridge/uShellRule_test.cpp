// What the page may open through the shell: folders and files a viewer shows open, every other
// file only has its folder shown, and only the table's programs run, with their own parameters.

#include "uShellRule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ShellRule : ::testing::Test {
    // Creates the parent folders first, because QFile does not, and returns the full path the rule
    // is asked about. Making the same name twice replaces its content.
    QString Make(const QString& name, const QByteArray& content, bool executable = false) {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable) {
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        return path;
    }
    QTemporaryDir root;
};

TEST_F(ShellRule, ViewersOpenAndEveryOtherFileOnlyShowsItsFolder) {
    // The lengths are given because these samples hold zero bytes: built from the literal alone, a
    // QByteArray would end at the first one, and png would keep 8 of its 29 bytes.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 29);
    const QByteArray zip("PK\x03\x04\x14\0\0\0\0\0", 10);
    const QByteArray dosProgram("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16);
    // Supplies the first 64 bytes of a real program for doc/copy.bin, which is made without the
    // execute bit, so that case cannot be decided by file permissions.
    QFile elf(QStringLiteral("/bin/sh"));
    elf.open(QIODevice::ReadOnly);
    const QString folder = root.filePath("doc");

    struct Case {
        QString path;
        TShellAction action;
        QString target;
    };
    const auto opens = [](const QString& path) { return Case{path, TShellAction::Open, path}; };
    const auto shown = [&](const QString& path) {
        return Case{path, TShellAction::ShowFolder, folder};
    };
    const auto refused = [](const QString& path) { return Case{path, TShellAction::Refuse, {}}; };
    const QString document = Make("doc/report.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // The list is built in full before the first pass, so all its files exist by then. The paths
    // with /../ and /./ therefore lead to the existing report.pdf and are refused for their form,
    // not for a missing file.
    for (const Case& c : {
             opens(document),
             opens(Make("doc/photo.png", png)),
             opens(Make("doc/notes.txt", "plain words\n")),
             opens(Make("doc/song.mp3", "ID3\x03\0\0\0\0\0\0")),
             opens(folder),
             // Programs, scripts and launchers, however named.
             shown(Make("doc/run.sh", "#!/bin/sh\necho hi\n")),
             shown(Make("doc/app.desktop", "[Desktop Entry]\nExec=x\n")),
             shown(Make("doc/tool", "binary", true)),
             shown(Make("doc/copy.bin", elf.read(64))),
             // What a runtime or another program would run or act on.
             shown(Make("doc/setup.exe", dosProgram)),
             shown(Make("doc/photo.jpg.exe", dosProgram)),
             shown(Make("doc/game.jar", zip)),
             shown(Make("doc/start.jnlp", "<?xml version=\"1.0\"?><jnlp></jnlp>")),
             shown(Make("doc/letter.docx", zip)),
             shown(Make("doc/page.html", "<html><script>x()</script></html>")),
             shown(Make("doc/drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")),
             shown(Make("doc/list.m3u", "#EXTM3U\nhttp://h/x\n")),
             shown(Make("doc/figure.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n")),
             // A viewer's name on other content, and a viewer's content under another name.
             shown(Make("doc/fake.png", dosProgram)),
             shown(Make("doc/fake.pdf", zip)),
             shown(Make("doc/picture.jar", png)),
             refused(root.filePath("doc/missing.txt")),
             refused("doc/report.pdf"),
             refused(folder + "/../doc/report.pdf"),
             refused(folder + "/./report.pdf"),
             refused(document + QChar(0)),
             refused({}),
         }) {
        const TShellDecision decision = DecideOpenShell(c.path);
        EXPECT_EQ(decision.Action, c.action)
            << c.path.toStdString() << ": " << decision.Reason.toStdString();
        EXPECT_EQ(decision.Target, c.target) << c.path.toStdString();
    }
}

// What opens is opened as the type decided here, whatever another sniffer would make of it.
TEST_F(ShellRule, OpensAsTheTypeItDecided) {
    // The markup starts after 300 plain characters and a line break, so a look at only the start
    // of the file and a look at the whole can give different types.
    const QString notes =
        Make("doc/notes.txt", QByteArray(300, 'a') + "\n<html><script>x()</script></html>\n");
    const TShellDecision text = DecideOpenShell(notes);
    EXPECT_EQ(text.Action, TShellAction::Open) << text.Reason.toStdString();
    EXPECT_EQ(text.MimeType, "text/plain");
    EXPECT_EQ(DecideOpenShell(root.filePath("doc")).MimeType, "inode/directory");
    // When only the folder is shown, the type describes the folder that is opened, not the file
    // that was asked for.
    const TShellDecision eps = DecideOpenShell(Make("doc/figure.eps", "%!PS-Adobe-3.0 EPSF-3.0\n"));
    EXPECT_EQ(eps.Action, TShellAction::ShowFolder);
    EXPECT_EQ(eps.MimeType, "inode/directory");
}

TEST_F(ShellRule, OnlyTheTablesProgramsRunAndOnlyWithTheirOwnParameters) {
    const QString install = root.filePath("install");
    // Of the programs made here only this one is accepted below. The others have the same content
    // and execute bit, so only name and place can tell them apart.
    const QString server = Make("install/plugin/Rovinta/PluginServer/RovintaServer", "x", true);
    const QString launcher = Make("install/launcher", "x", true);
    const QString client = Make("install/nemrix", "x", true);
    const QString helper = Make("install/plugin/helper", "x", true);
    const QString outside = Make("elsewhere/RovintaServer", "x", true);
    // The link lies outside the install folder, so it can be accepted only if the rule follows it
    // before comparing places.
    const QString link = root.filePath("link-to-server");
    ASSERT_TRUE(QFile::link(server, link));

    const TShellDecision run = DecideOpenShellWithParam(server, "/stop", install);
    EXPECT_EQ(run.Action, TShellAction::Run);
    // The target has its links resolved. The expected value is resolved as well, because the
    // temporary directory may itself be reached through a link.
    EXPECT_EQ(run.Target, QFileInfo(server).canonicalFilePath());
    EXPECT_EQ(run.Arguments, QStringList{"/stop"});
    // A link to the table's program is that program.
    EXPECT_EQ(DecideOpenShellWithParam(link, " /stop ", install).Action, TShellAction::Run);

    struct Case {
        QString path, parameters, folder;
    };
    // The rows fail for different reasons: another program, the right one with no parameter, a
    // further one or a different one, the same file name elsewhere, no install folder, and a path
    // that is not clean or not absolute. A /stop followed by more is refused as a whole, not cut
    // down to /stop.
    for (const Case& c : {
             Case{launcher, "-platformpluginpath /tmp/x -platform evil", install},
             Case{launcher, "/restart", install},
             Case{client, "/nemrix_login a.b /nemrix_credential /home/u/.ssh/id", install},
             Case{helper, "", install},
             Case{server, "", install},
             Case{server, "/stop -platform evil", install},
             Case{server, "\"/stop\" x", install},
             Case{server, "-service", install},
             Case{outside, "/stop", install},
             Case{server, "/stop", QString()},
             Case{install + "/plugin/../plugin/Rovinta/PluginServer/RovintaServer", "/stop",
                  install},
             Case{"plugin/Rovinta/PluginServer/RovintaServer", "/stop", install},
         }) {
        EXPECT_EQ(DecideOpenShellWithParam(c.path, c.parameters, c.folder).Action,
                  TShellAction::Refuse)
            << c.path.toStdString() << " " << c.parameters.toStdString();
    }

    // A program or folder others may write is not the one installed.
    const QString folder = QFileInfo(server).path();
    // Loosens the program file and then its folder, one at a time. The folder counts because
    // whoever may write to it can replace the file in it.
    for (const QString& path : {server, folder}) {
        const auto before = QFile::permissions(path);
        QFile::setPermissions(path, before | QFile::WriteOther);
        const TShellDecision refused = DecideOpenShellWithParam(server, "/stop", install);
        EXPECT_EQ(refused.Action, TShellAction::Refuse) << path.toStdString();
        // Other refusals give the same action, so the reason shows that this one came from the
        // permissions.
        EXPECT_TRUE(refused.Reason.startsWith("not trusted")) << refused.Reason.toStdString();
        // Restored before the next pass, so that the folder's case is refused for the folder alone
        // and not for the file loosened before it.
        QFile::setPermissions(path, before);
    }
}

}  // namespace
