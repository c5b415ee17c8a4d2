/*
 * Covers a windowed program's start on both sides of making its application object.
 * checkGuiStart() reads the command line and tests for a display last, so that help and version
 * also work without one. It and provideRuntimeDirectory() belong before the real application,
 * since Qt reads the environment while starting. setProgramIdentity() comes after it, because its
 * icon is painted on a pixmap.
 */
#include "platform/qt/gui_start.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef QV_VERSION
#define QV_VERSION "0"
#endif

namespace qv::platform {

bool displayAvailable() {
    // Only the beginning of the name is compared, so wayland-egl counts as Wayland. Another
    // plug-in, such as offscreen, needs no display; xcb and wayland still do and go on to the
    // variables below.
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); qpa && *qpa) {
        const std::string name(qpa);
        if (name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0) return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::optional<int> checkGuiStart(int argc, char** argv, const GuiProgram& program) {
    // A plain core application only to read the command line: it opens no display.
    int count = argc;
    // Qt keeps a reference to the count, hence the local copy. The reader is destroyed on return,
    // before the caller makes the real application: Qt allows one at a time.
    QCoreApplication reader(count, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(program.name));
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(program.summary));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (program.arguments && *program.arguments)
        parser.addPositionalArgument(QString::fromLatin1(program.arguments),
                                     QString::fromLatin1(program.description ? program.description : ""),
                                     QString::fromLatin1(program.arguments));
    // Qt's own options (-style, -platform, ...) go on to the application; only ours end it.
    (void)parser.parse(QCoreApplication::arguments());
    // addHelpOption() also registers --help-all, which is not among the names of the option it
    // returns and so is asked for separately.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::string text = parser.helpText().toStdString();
        // The program's name, not the path it was started by.
        const std::string first = QCoreApplication::arguments().constFirst().toStdString();
        // The first match is in the usage line, where "/usr/bin/prog [options]" becomes "prog
        // [options]".
        if (const auto at = text.find(first); at != std::string::npos) text.replace(at, first.size(), program.name);
        if (!text.empty() && text.back() != '\n') text += '\n';
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", program.name, QV_VERSION);
        return 0;
    }
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "%s: no display to show its windows on (DISPLAY and WAYLAND_DISPLAY are not set); "
                     "start it on a desktop, or see %s --help\n",
                     program.name, program.name);
        return 1;
    }
    return std::nullopt;
}

void provideRuntimeDirectory() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return;
    const std::string dir = "/tmp/runtime-" + std::to_string(::getuid());
    struct stat st {};
    // A directory that already exists is accepted only if it belongs to this user. lstat() does
    // not follow a symbolic link, so a link fails the directory test.
    if (::mkdir(dir.c_str(), 0700) != 0 && (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()))
        return;  // not ours: Qt says so itself
    ::chmod(dir.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
}

namespace {

// The desktop icon's picture (apps/desktop/*.png): a blue square with the program's letter,
// drawn rather than shipped so that a program has it without a file beside it.
QIcon programIcon(char mark) {
    QPixmap pixmap(48, 48);
    // A new pixmap's content is undefined; this also leaves the corners outside the rounded square
    // clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(26);
    p.setFont(font);
    p.drawText(QRectF(2, 2, 44, 44), Qt::AlignCenter, QString(QChar::fromLatin1(mark)));
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

}  // namespace

void setProgramIdentity(const char* name, char mark) {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(name));
    QGuiApplication::setWindowIcon(programIcon(mark));
}

}  // namespace qv::platform
