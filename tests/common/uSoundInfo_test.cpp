/*
 * Follows a sound entry between its 520-byte stored record, the entries in TSoundInfo and the
 * player. ToRecord lays an entry out as bytes, and ApplyStoredRecord takes back only part of them.
 * SoundSource turns an entry into a URL or nothing, and Play gives that URL to one QSoundEffect,
 * which the tests find as a child of the application object. A QCoreApplication must therefore
 * exist, and the sound module's path be set, before the first Play.
 */
#include "uSoundInfo.h"

#include "CodePage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Expected text goes through the record's code page, because the length bytes count encoded bytes,
// not characters.
QByteArray CodePageBytes(const char* utf8) {
    return QByteArray::fromStdString(platform::codepage::fromUtf8(utf8));
}

TEST(SoundRecord, BuiltInEntriesAsRecords) {
    const TSoundInfo info;
    const QByteArray record = info.ShakeSound.ToRecord();
    // The layout is 4 bytes of little-endian index, the kind at 4, then two texts that each start
    // with a length byte, at 5 and 261. The second text's room ends at 516, which leaves 3 bytes
    // of padding.
    ASSERT_EQ(record.size(), 520);
    EXPECT_EQ(record.left(4), QByteArray("\1\0\0\0", 4));
    EXPECT_EQ(record.at(4), 1);
    const QByteArray display = CodePageBytes("창 흔들기");
    EXPECT_EQ(static_cast<unsigned char>(record.at(5)), display.size());
    EXPECT_EQ(record.mid(6, display.size()), display);
    EXPECT_EQ(record.at(261), 11);
    EXPECT_EQ(record.mid(262, 11), "SHAKE_SOUND");
}

TEST(SoundRecord, StoredRecordGivesOnlyKindAndSoundName) {
    // Index and display name differ from NotiSound's on purpose, so taking them over from the
    // record would show below.
    TSoundEntry stored{7, skFile, QString::fromUtf8("다른 이름"),
                       QString::fromUtf8("/home/kim/소리/벨.wav")};
    QByteArray record = stored.ToRecord();
    record[261 + 1 + record.at(261)] = 'X';  // bytes past the length carry no meaning
    record[519] = 'R';

    TSoundInfo info;
    ASSERT_TRUE(info.NotiSound.ApplyStoredRecord(record));
    EXPECT_EQ(info.NotiSound.Index, 0);
    EXPECT_EQ(info.NotiSound.DisplayName, QString::fromUtf8("알림 수신"));
    EXPECT_EQ(info.NotiSound.Kind, skFile);
    EXPECT_EQ(info.NotiSound.SoundName, QString::fromUtf8("/home/kim/소리/벨.wav"));

    // One byte short, one byte long and empty: leftJustified pads the 520 bytes to 521. A refused
    // record must leave the entry as it was.
    for (const int size : {519, 521, 0}) {
        TSoundEntry entry = info.ShakeSound;
        EXPECT_FALSE(entry.ApplyStoredRecord(record.left(size).leftJustified(size, '\0')));
        EXPECT_EQ(entry.SoundName, "SHAKE_SOUND");
    }
}

TEST(SoundRecord, LongNamesAreCutAtWholeCharacters) {
    const TSoundEntry entry{0, skFile, QString(200, QChar(0xAC00)), "x"};  // 2 bytes each
    const QByteArray record = entry.ToRecord();
    // The length byte holds at most 255, but that would split the 128th character, so 127
    // characters or 254 bytes remain. The cast is needed because a signed char would read 254 as
    // -2.
    EXPECT_EQ(static_cast<unsigned char>(record.at(5)), 254);
    TSoundEntry read;
    read.ApplyStoredRecord(record);
    EXPECT_EQ(read.SoundName, "x");
}

TEST(SoundChoice, OnlyBuiltInSoundsAndExistingFilesPlay) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("bell.wav");
    QFile(":/sounds/NOTI_SOUND.wav").copy(wav);

    const TSoundInfo info;
    const auto builtIn = TSoundInfo::SoundSource(info.NotiSound);
    ASSERT_TRUE(builtIn.has_value());
    // A qrc URL's path lacks the leading colon that QFile needs to look among the resources.
    EXPECT_TRUE(QFile(":" + builtIn->path()).exists());
    QFile resource(":" + builtIn->path());
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(resource.read(4), "RIFF");
    EXPECT_TRUE(TSoundInfo::SoundSource(info.ShakeSound).has_value());

    EXPECT_EQ(TSoundInfo::SoundSource({0, skFile, "", wav}), QUrl::fromLocalFile(wav));
    EXPECT_EQ(TSoundInfo::SoundSource({0, skFile, "", dir.filePath("missing.wav")}), std::nullopt);
    EXPECT_EQ(TSoundInfo::SoundSource({0, skResource, "", "NO_SUCH_SOUND"}), std::nullopt);
    // The file exists, so it is the unknown kind alone that refuses this one.
    EXPECT_EQ(TSoundInfo::SoundSource({0, 3, "", wav}), std::nullopt);
}

// Lets the player load its source (it decodes on a thread of its own); the timer only bounds
// the wait.
void WaitWhileLoading(QSoundEffect& player) {
    QEventLoop loop;
    // With loop as the context object, the connection ends with it and the lambda cannot run later
    // on dead locals.
    QObject::connect(&player, &QSoundEffect::statusChanged, &loop, [&] {
        if (player.status() != QSoundEffect::Loading) {
            loop.quit();
        }
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // If loading has already finished, no further signal need come, and exec would sit out the
    // full ten seconds.
    if (player.status() == QSoundEffect::Loading) {
        loop.exec();
    }
}

TEST(SoundPlay, OnePlayerTakesEachNewSoundAndIgnoresWhatCannotPlay) {
    qputenv("NEMRIX_SOUND_MODULE", BUILT_SOUND_MODULE);
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char name[] = "sound_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TSoundInfo info;

    info.Play(info.NotiSound);
    auto* player = app.findChild<QSoundEffect*>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source(), TSoundInfo::SoundSource(info.NotiSound));
    WaitWhileLoading(*player);
    EXPECT_EQ(player->status(), QSoundEffect::Ready);  // the built-in sound decodes

    info.Play(info.ShakeSound);  // replaces the first in the same player
    EXPECT_EQ(app.findChildren<QSoundEffect*>().size(), 1);
    EXPECT_EQ(player->source(), TSoundInfo::SoundSource(info.ShakeSound));
    WaitWhileLoading(*player);
    EXPECT_EQ(player->status(), QSoundEffect::Ready);

    // A missing file and an unknown kind leave the player's source at the last playable sound.
    info.Play({0, skFile, "", "/nonexistent/bell.wav"});
    info.Play({0, 3, "", ""});
    EXPECT_EQ(player->source(), TSoundInfo::SoundSource(info.ShakeSound));
}

}  // namespace
