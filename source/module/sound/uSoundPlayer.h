#pragma once
// The interface of the sound module (libnemrix_sound.so), loaded on first use.

class QObject;
class QUrl;

// Plays source without waiting, in player (stopping what it plays), or in a new player owned by
// the application object when player is null; returns the player used. UI thread only.
using TSoundPlayFunction = QObject* (*)(QObject* player, const QUrl* source);
inline constexpr const char* SoundPlayFunctionName = "NemrixSoundPlay";
inline constexpr const char* SoundModuleFileName = "libnemrix_sound.so";
