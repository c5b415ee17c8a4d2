// A window for the key-sending test: a line edit under the title given, that says "ready"
// once it is shown and writes what was typed when Enter is pressed.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Key Target"));
    edit.resize(300, 40);
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] {
        std::printf("typed:%s\n", edit.text().toUtf8().constData());
        std::fflush(stdout);
        QApplication::quit();
    });
    edit.show();
    QTimer::singleShot(200, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(60000, [] { QApplication::exit(2); });
    return QApplication::exec();
}
