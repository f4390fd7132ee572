#pragma once

#include "testsupport/uifixture.h"
#include "ui/editors/editorwindow.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QToolButton;

namespace vextrel::test {

// A Qt Test class for the key editors: loads the shipped tables once and
// keeps the application running when an editor, its last window, closes.
class EditorTestCase : public QObject
{
    Q_OBJECT
protected:
    const KeyTables &shipped() const { return m_shipped->tables; }

private slots:
    void initTestCase();

private:
    std::unique_ptr<LoadedTables> m_shipped;
};

// The editor's tool button of that objectName.
QToolButton *command(EditorWindow &editor, const char *name);

// "k43" clicks on-screen key 43, a modifier's name ("shiftL") clicks that
// button, latching or releasing it. False (and a test failure) for a name
// the keyboard does not have.
bool clickOnKeyboard(EditorWindow &editor, const QString &action);

// What every editor window shows the same way.
struct ExpectedWindow
{
    QString name; // objectName
    QString caption;
    QSize size; // twips
    Qt::WindowModality modality;
    QString title;
    QPoint titleAt; // twips
    QString frameTitle;
    QRect frame; // twips
};
// Fails the test when the window, its title Label2 or its frame Frame1 are
// not as expected, or the keyboard does not lie at the window's origin.
void verifyWindow(EditorWindow &editor, const ExpectedWindow &expected);

// The objectNames of an editor's OK, Set and Cancel buttons.
struct CommandNames
{
    const char *ok;
    const char *set;
    const char *cancel;
};

// Every way an editor closes: OK, Set, Cancel, Escape, the close box and the
// host's cancel(); whether it stores, and the dialog's result.
struct ClosingPath
{
    const char *name;
    bool stores;
    int result;
};
const std::vector<ClosingPath> &closingPaths();
// Closes editor by the path of that name. False (and a test failure) when
// the path refuses.
bool closeBy(EditorWindow &editor, const QString &path, const CommandNames &names);

// What became of every attempt to edit, store, send, close or reposition
// an editor while its Set was sending.
struct InterruptedSet
{
    bool closeAccepted = true;
    bool cancelAccepted = true;
    bool newPositionTaken = true;
    bool visibleAfterwards = false;
    bool anythingEnabled = true; // the keyboard or one of the buttons
};
// Run from inside a wait of Set: Escape, the close box and cancel(), a click
// on each named button, on key 30 and on the shiftL and AltL modifiers,
// okClicked(), setClicked(), more (the editor's own actions), setSetKey(1)
// and openFor(3); then what is visible and enabled.
InterruptedSet interruptSet(EditorWindow &editor, const QStringList &buttons,
                            const std::function<void()> &more = {});

// Clicks Set and destroys the editor (made with new) inside wait number
// atWait of its command. True when the editor is gone afterwards.
bool destroyInsideSet(Rig &rig, std::size_t atWait, EditorWindow *editor,
                      const CommandNames &names);

// Runs the application's event loop, calls start from it, and ends the loop
// inside wait number atWait of the rig's link, the way a user quitting the
// program does (quit() asks every window to close first). Returns what the
// event loop returned: 0, or 1 when the wait never came.
int quitInsideWait(Rig &rig, std::size_t atWait, QObject *context,
                   const std::function<void()> &start);

} // namespace vextrel::test
Q_DECLARE_METATYPE(vextrel::test::ExpectedWindow)
