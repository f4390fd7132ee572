#include "ui/main/recentfiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace vextrel {

namespace {

const QString Key = QStringLiteral("recentFiles");

// The program sets both names at start-up; a host that has not (a test, a
// tool) still gets a settings file of its own name.
QSettings userSettings()
{
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("vextrel");
    return QSettings(QSettings::UserScope, organisation, QCoreApplication::applicationName());
}

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

RecentFiles::RecentFiles(QMenu &menu)
    : QObject(&menu)
    , m_menu(menu)
{
    setObjectName(QStringLiteral("recentFiles"));
    // Another window may have changed the list since.
    connect(&m_menu, &QMenu::aboutToShow, this, &RecentFiles::rebuild);
    rebuild();
}

QStringList RecentFiles::files() const
{
    QStringList files = userSettings().value(Key).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    while (files.size() > MaxFiles)
        files.removeLast();
    return files;
}

void RecentFiles::add(const QString &path)
{
    const QString entry = absolute(path);
    QStringList list = files();
    list.removeAll(entry);
    list.prepend(entry);
    store(list);
}

void RecentFiles::remove(const QString &path)
{
    QStringList list = files();
    list.removeAll(path);
    list.removeAll(absolute(path));
    store(list);
}

void RecentFiles::store(const QStringList &list)
{
    userSettings().setValue(Key, list.mid(0, MaxFiles));
    rebuild();
}

void RecentFiles::rebuild()
{
    // Later: the item chosen may be the one whose signal is being delivered.
    for (QAction *item : m_items) {
        m_menu.removeAction(item);
        item->deleteLater();
    }
    m_items.clear();
    if (m_separator) {
        m_menu.removeAction(m_separator);
        m_separator->deleteLater();
        m_separator = nullptr;
    }

    const QStringList list = files();
    if (list.isEmpty())
        return;
    m_separator = m_menu.addSeparator();
    for (int k = 0; k < list.size(); ++k) {
        const QString &path = list[k];
        // "&" in a file name is shown, not taken as the item's mnemonic.
        QString name = QFileInfo(path).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *item = new QAction(QStringLiteral("&%1 %2").arg(k + 1).arg(name), &m_menu);
        item->setObjectName(QStringLiteral("recentFile%1").arg(k + 1));
        item->setToolTip(QDir::toNativeSeparators(path));
        item->setStatusTip(QDir::toNativeSeparators(path));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { emit chosen(path); });
        m_menu.addAction(item);
        m_items.append(item);
    }
}

} // namespace vextrel
