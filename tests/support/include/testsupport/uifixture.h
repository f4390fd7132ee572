#pragma once

#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/shippedtables.h"
#include "ui/main/form7.h"

#include <QByteArray>
#include <QString>

class QLineEdit;
class QWidget;

#include <functional>
#include <memory>
#include <vector>

namespace vextrel::test {

// The user settings (QSettings, the recent files) of this test process go to
// a temporary folder of their own, never to the user's; Rig does this when
// built. clearUserSettings() empties them.
void useTemporaryUserSettings();
void clearUserSettings();

// Everything a window needs, on the emulated keyboard: the link's waits
// return at once (each is recorded and can run a hook, so a test can look at
// the window in the middle of a run) and its port events go to trace.
struct Rig
{
    explicit Rig(const KeyTables &initial);

    KeyTables tables;
    EmulatedKeyboard keyboard;
    TraceRecorder trace;
    KeyboardLink link {keyboard};
    ScriptedDialogs dialogs;
    std::vector<int> waits;
    std::function<void(int ms)> onWait;

    // The main window over these tables, built on first use.
    Form7 &window();

private:
    std::unique_ptr<Form7> m_window;
};

// A mouse press (and release) with mouseButton on a grid or key-lock button
// whose popup menu is answered with item (an action's objectName; ""
// dismisses the menu).
void pressAndChoose(Rig &rig, QWidget *button, Qt::MouseButton mouseButton, const QString &item);

// The first code index named name in the tables (-1 when none).
int codeOf(const KeyTables &tables, const char *name);

// A single key of the code named name in attribute state attr, its string
// slots empty.
KeyDef singleKey(const KeyTables &tables, const char *name, int attr);

// The main window's description line.
QLineEdit *text1(Form7 &window);

// The window shown and made active, so that the keyboard reaches it; false
// when it did not become active.
bool showActive(QWidget &window);

// The test support's file readers for Qt's names and bytes.
QByteArray readFileBytes(const QString &path);
bool writeFileBytes(const QString &path, const QByteArray &bytes);

} // namespace vextrel::test
