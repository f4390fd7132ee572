#include "ui/main/guimain.h"

#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "ui/common/centerform.h"
#include "ui/common/fspath.h"
#include "ui/common/systemtext.h"
#include "ui/main/eventloopwait.h"
#include "ui/main/form7.h"
#include "ui/main/userdialogs.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace vextrel {

namespace {

constexpr int ExitUserError = 1;
constexpr int ExitUsage = 2;

// The backend named on the command line, else in VEXTREL_PORT, else "sim".
QString portKind(const QStringList &arguments)
{
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString &argument = arguments.at(k);
        if (argument.startsWith(QLatin1String("--port=")))
            return argument.mid(7);
        if (argument == QLatin1String("--port") && k + 1 < arguments.size())
            return arguments.at(k + 1);
    }
    const QString fromEnvironment = qEnvironmentVariable("VEXTREL_PORT");
    return fromEnvironment.isEmpty() ? QStringLiteral("sim") : fromEnvironment;
}

QString dataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("VEXTREL_DATA_DIR");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnvironment;
}

} // namespace

int runGuiWith(int argc, char **argv, const std::function<void(Form7 &)> &whenShown)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vextrel"));
    QtUserDialogs dialogs;

    std::string error;
    const QString kind = portKind(QApplication::arguments());
    std::unique_ptr<PortAccess> port = makePortAccess(kind.toStdString(), &error);
    if (!port) {
        dialogs.error(nullptr, Form7::programTitle(),
                      QObject::tr("Unknown keyboard port \"%1\".\n\nUse --port=sim for the "
                                  "emulated keyboard or --port=hw for the keyboard controller.")
                          .arg(kind));
        return ExitUsage;
    }

    KeyTables &tables = appTables();
    const Status loaded = LoadTables(tables, toFsPath(dataDirectory()));
    if (!loaded.ok) {
        const std::string reason = loaded.describe();
        dialogs.error(nullptr, Form7::programTitle(),
                      QObject::tr("The program cannot start without its table files.\n\n%1")
                          .arg(fromSystemText(reason)));
        return ExitUserError;
    }

    KeyboardLink link(*port);
    link.setWaitStrategy(makeEventLoopWait());
    // The single key and key-lock commands show the bytes they are about to
    // send; the user reads them before anything goes out.
    link.setConfirmCallback([&dialogs](const std::string &message) {
        dialogs.message(QApplication::activeWindow(), Form7::programTitle(),
                        QString::fromLatin1(message.c_str()));
    });

    Form7 window(tables, link, dialogs);
    CenterForm(&window);
    window.show();
    if (whenShown)
        QTimer::singleShot(0, &window, [&window, &whenShown] { whenShown(window); });
    return QApplication::exec();
}

int runGui(int argc, char **argv)
{
    return runGuiWith(argc, argv, {});
}

} // namespace vextrel
