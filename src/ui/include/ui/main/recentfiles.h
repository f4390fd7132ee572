#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

namespace vextrel {

// The settings files last read or written, newest first, at most
// MaxFiles, kept in the user's settings (QSettings under the application's
// organisation and name), so that every window and every run shares them.
// They stand at the end of a menu, below a separator, as "&1 name" items;
// choosing one emits chosen with its path.
class RecentFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxFiles = 8;

    // The items go at the end of menu, which must outlive this object.
    explicit RecentFiles(QMenu &menu);

    // The list as the settings hold it now.
    QStringList files() const;
    // path (made absolute) goes first; an older entry for it goes away.
    void add(const QString &path);
    // path goes off the list.
    void remove(const QString &path);

    // The menu's items for the list, in order (none when it is empty).
    const QList<QAction *> &items() const { return m_items; }

signals:
    void chosen(const QString &path);

private:
    void store(const QStringList &files);
    void rebuild();

    QMenu &m_menu;
    QAction *m_separator = nullptr;
    QList<QAction *> m_items;
};

} // namespace vextrel
