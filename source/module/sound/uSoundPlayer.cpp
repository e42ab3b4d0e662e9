// The sound player, a module of its own: the client loads it the first time it plays a sound,
// so that the multimedia libraries cost nothing at start-up.

#include <QCoreApplication>
#include <QSoundEffect>
#include <QUrl>

#include "uSoundPlayer.h"

extern "C" __attribute__((visibility("default"))) QObject* NemrixSoundPlay(QObject* player,
                                                                           const QUrl* source) {
    auto* effect = qobject_cast<QSoundEffect*>(player);
    if (effect == nullptr) {
        effect = new QSoundEffect(QCoreApplication::instance());
    }
    effect->stop();
    effect->setSource(*source);
    effect->play();
    return effect;
}
