/*
 * Builds the shared rig for widget tests. User settings go to a temporary folder for this process,
 * the keyboard link records its waits instead of sleeping, and the main window is built lazily
 * over the rig's tables, link and scripted dialogs. Small helpers queue popup choices before
 * clicks, build keys and read files through the std-based readers.
 */
#include "testsupport/uifixture.h"

#include "testsupport/files.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace vextrel::test {

void useTemporaryUserSettings()
{
    // Kept across calls, so the folder is made and the paths are set only once per process.
    static QTemporaryDir *folder = nullptr;
    if (folder)
        return;
    // Test mode moves Qt's standard locations away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    folder = new QTemporaryDir(); // removed with the process's other files at exit
    folder->setAutoRemove(true);
    // Both formats point at the folder, so it is used whichever format a QSettings object picks.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder->path());
    // Deleted as the application goes, so the folder is removed.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
        delete folder;
        folder = nullptr;
    });
}

void clearUserSettings()
{
    useTemporaryUserSettings();
    QSettings(QSettings::UserScope,
              QCoreApplication::organizationName().isEmpty() ? QStringLiteral("vextrel")
                                                             : QCoreApplication::organizationName(),
              QCoreApplication::applicationName())
        .clear();
}

Rig::Rig(const KeyTables &initial)
    : tables(initial)
{
    // Done before any window exists, so nothing the window reads or writes reaches the user's
    // settings.
    useTemporaryUserSettings();
    link.setTrace(&trace);
    // Replaces the link's waiting: each wait's milliseconds go into waits and the hook runs, while
    // no time passes.
    link.setWaitStrategy([this](int ms) {
        waits.push_back(ms);
        if (onWait)
            onWait(ms);
    });
}

Form7 &Rig::window()
{
    // Built on the first call, so a test can change the tables or the dialog scripts before the
    // window reads them.
    if (!m_window)
        m_window = std::make_unique<Form7>(tables, link, dialogs);
    return *m_window;
}

void pressAndChoose(Rig &rig, QWidget *button, Qt::MouseButton mouseButton, const QString &item)
{
    // Queued before the click, because the popup is answered from popupChoices inside the click
    // itself.
    rig.dialogs.popupChoices.append(item);
    QTest::mouseClick(button, mouseButton);
}

int codeOf(const KeyTables &tables, const char *name)
{
    return FindCodeIndex(tables, name);
}

KeyDef singleKey(const KeyTables &tables, const char *name, int attr)
{
    KeyDef def;
    // A name that is not found gives a CodeIndex of -1.
    def.CodeIndex = static_cast<std::int16_t>(codeOf(tables, name));
    def.AttrIndex = static_cast<std::int16_t>(attr);
    def.Codes.fill(-1);
    return def;
}

QLineEdit *text1(Form7 &window)
{
    return window.findChild<QLineEdit *>(QStringLiteral("Text1"));
}

bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QByteArray readFileBytes(const QString &path)
{
    return QByteArray::fromStdString(readAll(path.toStdString()));
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    return writeAll(path.toStdString(), bytes.toStdString());
}

} // namespace vextrel::test
