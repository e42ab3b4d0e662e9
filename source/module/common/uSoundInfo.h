#pragma once
// The two notification sounds: the message sound and the window-shake sound. Each entry names
// a sound built into the program or a sound file, and is stored whole as a 520-byte record.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QObject;

enum TSoundKind : quint8 {
    skResource = 1,  // a sound built into the program, by name
    skFile = 2,      // a sound file, by path
};

struct TSoundEntry {
    static constexpr int RecordSize = 520;

    qint32 Index = 0;
    quint8 Kind = skResource;
    QString DisplayName;
    QString SoundName;  // the resource name or the file path

    // The record: index (int32 little-endian), kind, then display name and sound name as a
    // length byte and up to 255 bytes of the code page each, 3 reserved bytes.
    QByteArray ToRecord() const;
    // Takes kind and sound name from a stored record of exactly RecordSize bytes; index and
    // display name stay as they are. False (nothing taken) for any other size.
    bool ApplyStoredRecord(const QByteArray& record);
};

class TSoundInfo {
public:
    TSoundInfo();
    TSoundInfo(const TSoundInfo&) = delete;
    TSoundInfo& operator=(const TSoundInfo&) = delete;

    void InitDefaults();
    // Plays without waiting; a new sound stops the one playing. A missing file or an unknown
    // kind plays nothing. UI thread only.
    void Play(const TSoundEntry& entry);
    // What Play would play: the built-in sound, an existing file, or nothing.
    static std::optional<QUrl> SoundSource(const TSoundEntry& entry);

    TSoundEntry NotiSound;
    TSoundEntry ShakeSound;

private:
    // The sound module's player, owned by the application object, made on first use.
    QPointer<QObject> FPlayer;
};

extern TSoundInfo SoundInfo;
