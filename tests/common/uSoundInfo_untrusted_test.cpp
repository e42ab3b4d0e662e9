// The sound module is a library the client loads: one that another user could have written is
// refused, and no sound plays. A suite of its own, as a process loads the module only once.
#include "uSoundInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SoundModule, OneInAFolderOthersMayWriteIsNotLoaded) {
    QTemporaryDir folder;
    const QString module = folder.filePath("libnemrix_sound.so");
    ASSERT_TRUE(QFile::copy(BUILT_SOUND_MODULE, module));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::WriteOther | QFile::ExeOther));
    qputenv("NEMRIX_SOUND_MODULE", QFile::encodeName(module));
    int argc = 1;
    char name[] = "sound_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TSoundInfo info;
    info.Play(info.NotiSound);
    EXPECT_EQ(app.findChild<QSoundEffect*>(), nullptr);
}

}  // namespace
