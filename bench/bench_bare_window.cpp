// The baseline for bench_ui_startup: a bare Qt window of the same size with
// 84 buttons, shown, then exit.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(794, 574);
    for (int n = 0; n < 78; ++n) {
        auto *button = new QPushButton(QString::number(n + 1), &window);
        button->setGeometry(88 + 48 * (n % 13), 112 + 48 * (n / 13), 41, 41);
    }
    for (int i = 0; i < 6; ++i) {
        auto *button = new QPushButton(QStringLiteral("L%1").arg(i + 1), &window);
        button->setGeometry(408 + 56 * i, 32, 49, 41);
    }
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
