// What the page may open through the shell: documents and folders open, programs of any kind
// are never run by a plain open, and only the installation's programs run with parameters.

#include "uShellRule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ShellRule : ::testing::Test {
    QString Make(const QString& name, const QByteArray& content, bool executable = false) {
        const QString path = root.filePath(name);
        // The name may contain folders, as in "install/bin/helper", and opening a file for writing
        // does not create them.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable) {
            // Adds the owner's execute bit to the permissions the file already has, so it stays
            // readable and writable.
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        return path;
    }
    QTemporaryDir root;
};

TEST_F(ShellRule, DocumentsAndFoldersOpenAndProgramsOnlyShowTheirFolder) {
    const QString document = Make("doc/report.pdf", "%PDF-1.4");
    // Written without the execute bit: a script must be recognised as a program even when the
    // system would not run it directly.
    const QString script = Make("doc/run.sh", "#!/bin/sh\necho hi\n");
    const QString launcher = Make("doc/app.desktop", "[Desktop Entry]\nExec=x\n");
    const QString program = Make("doc/tool", "binary", true);
    QFile elf(QStringLiteral("/bin/sh"));
    const QString elfCopy = Make("doc/copy.bin", [&] {
        elf.open(QIODevice::ReadOnly);
        // The first 64 bytes cover the header of a 64-bit ELF file. The copy has a neutral name
        // and no execute bit, so only its content marks it as a program.
        return elf.read(64);
    }());

    struct Case {
        QString path;
        TShellAction action;
        QString target;
    };
    const QString folder = root.filePath("doc");
    // Programs lead to their folder and not to an error. The refused paths are a missing file, a
    // relative path, paths with "." or ".." parts, one with an embedded null character and an
    // empty one. The path through ".." leads to a file that exists, so it is refused for its form
    // alone.
    for (const Case& c :
         {Case{document, TShellAction::Open, document}, Case{folder, TShellAction::Open, folder},
          Case{script, TShellAction::ShowFolder, folder},
          Case{launcher, TShellAction::ShowFolder, folder},
          Case{program, TShellAction::ShowFolder, folder},
          Case{elfCopy, TShellAction::ShowFolder, folder},
          Case{root.filePath("doc/missing.txt"), TShellAction::Refuse, {}},
          Case{"doc/report.pdf", TShellAction::Refuse, {}},
          Case{folder + "/../doc/report.pdf", TShellAction::Refuse, {}},
          Case{folder + "/./report.pdf", TShellAction::Refuse, {}},
          Case{document + QChar(0), TShellAction::Refuse, {}},
          Case{{}, TShellAction::Refuse, {}}}) {
        const TShellDecision decision = DecideOpenShell(c.path);
        EXPECT_EQ(decision.Action, c.action) << c.path.toStdString();
        // A refusal must leave the target empty, so a caller has no path left to open.
        EXPECT_EQ(decision.Target, c.target) << c.path.toStdString();
    }
}

TEST_F(ShellRule, OnlyProgramsInsideTheInstallationRunWithParameters) {
    const QString install = root.filePath("install");
    const QString own = Make("install/bin/helper", "#!/bin/sh\n", true);
    const QString outside = Make("elsewhere/tool", "#!/bin/sh\n", true);
    const QString document = Make("install/readme.txt", "text");
    // A link inside the installation that leads out of it.
    const QString link = root.filePath("install/bin/escape");
    ASSERT_TRUE(QFile::link(outside, link));

    EXPECT_EQ(DecideOpenShellWithParam(own, install).Action, TShellAction::Run);
    // The path to run is the canonical one, so it can differ in spelling from the path passed in
    // when the temporary folder is itself reached through a link.
    EXPECT_EQ(DecideOpenShellWithParam(own, install).Target, QFileInfo(own).canonicalFilePath());
    // In turn: a program outside the installation, a file in it that is not a program, the link
    // leading out, a path with ".." that would end at the accepted helper, and a relative path.
    for (const QString& refused :
         {outside, document, link, install + "/bin/../bin/helper", QString("bin/helper")}) {
        EXPECT_EQ(DecideOpenShellWithParam(refused, install).Action, TShellAction::Refuse)
            << refused.toStdString();
    }
    // A folder whose name only begins like the installation's is not inside it.
    const QString sibling = Make("install2/tool", "#!/bin/sh\n", true);
    // A comparison of the bare text would accept "install2/tool" for "install"; the match has to
    // end at a folder boundary.
    EXPECT_EQ(DecideOpenShellWithParam(sibling, install).Action, TShellAction::Refuse);
    // With no installation folder known, nothing may run, not even the program accepted above.
    EXPECT_EQ(DecideOpenShellWithParam(own, QString()).Action, TShellAction::Refuse);
}

}  // namespace
