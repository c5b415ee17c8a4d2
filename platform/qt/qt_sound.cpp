/*
 * Plays a wave file by running a local event loop until the sound ends, and switches the
 * application's override cursor. Loading and playing report through signals, whose handlers share
 * the flags, the timer and the loop on the stack of playWaveFile(). The application's other events
 * are still delivered during that wait, so other code can run before the call returns.
 */
#include "platform/qt/qt_sound.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#ifdef QV_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace qv::platform {

namespace {
constexpr int kLoadLimitMs = 5000;
constexpr int kPlayLimitMs = 10 * 60 * 1000;
// Qt stacks override cursors, so this flag lets repeated calls with the same value push or pop
// just once.
bool waitCursorOn = false;
}  // namespace

bool playWaveFile(const std::string& hostPath) {
#ifdef QV_HAVE_MULTIMEDIA
    if (!QCoreApplication::instance() || QMediaDevices::audioOutputs().isEmpty()) return false;
    QSoundEffect effect;
    QEventLoop loop;
    bool played = false, started = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error) {
            loop.quit();
        } else if (effect.status() == QSoundEffect::Ready && !started) {
            // Guards against a second Ready status starting the sound again. Restarting the timer
            // replaces the load limit with the longer play limit.
            started = true;
            limit.start(kPlayLimitMs);
            effect.play();
        }
    });
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        // The change to playing also arrives here; only the change back to silent ends the wait.
        if (started && !effect.isPlaying()) {
            played = true;
            loop.quit();
        }
    });
    // Started before the source is set: if the file became ready inside setSource(), a later start
    // would put the 5-second limit on the playing.
    limit.start(kLoadLimitMs);
    effect.setSource(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(hostPath))));
    // An error raised inside setSource() has already called quit(), which does nothing on a loop
    // not yet running, so entering it would wait for the timer.
    if (effect.status() != QSoundEffect::Error) loop.exec();
    effect.stop();
    return played;
#else
    (void)hostPath;
    return false;
#endif
}

void setApplicationWaitCursor(bool wait) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || wait == waitCursorOn) return;
    waitCursorOn = wait;
    if (wait)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace qv::platform
