#include "testsupport/uifixture.h"

#include "testsupport/files.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace vextrel::test {

void useTemporaryUserSettings()
{
    static QTemporaryDir *folder = nullptr;
    if (folder)
        return;
    QStandardPaths::setTestModeEnabled(true);
    folder = new QTemporaryDir(); // removed with the process's other files at exit
    folder->setAutoRemove(true);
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
    useTemporaryUserSettings();
    link.setTrace(&trace);
    link.setWaitStrategy([this](int ms) {
        waits.push_back(ms);
        if (onWait)
            onWait(ms);
    });
}

Form7 &Rig::window()
{
    if (!m_window)
        m_window = std::make_unique<Form7>(tables, link, dialogs);
    return *m_window;
}

void pressAndChoose(Rig &rig, QWidget *button, Qt::MouseButton mouseButton, const QString &item)
{
    rig.dialogs.popupChoices.append(item);
    QTest::mouseClick(button, mouseButton);
}

int codeOf(const KeyTables &tables, const char *name)
{
    return FindCodeIndex(tables, name);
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
