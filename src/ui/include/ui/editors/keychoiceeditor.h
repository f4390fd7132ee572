#pragma once

#include "core/status.h"
#include "ui/editors/onscreenkeyboard.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QToolButton;

namespace vextrel {

struct KeyTables;
class KeyboardLink;
class UserDialogs;

// What the single key and key lock editors share: one code under one
// attribute state chosen on the on-screen keyboard, then OK (store it), Set
// (store it and program the position at once) or Cancel.
//
// The editor is given the tables, the link and the dialogs by its host and
// never reaches into the host's window: it says when it stored a definition
// (definitionStored) and when it closed (closed), and the host redraws its
// captions then.
//
// While Set is sending, events keep flowing through the paced waits; the
// editor's keys, modifiers, OK, Set and Cancel are off and every way of
// closing it is refused until the command has returned.
class KeyChoiceEditor : public QDialog
{
    Q_OBJECT
public:
    // Where the editor's own controls lie (twips); the rest is the keyboard.
    struct Layout
    {
        const char *caption;
        int width, height;
        const char *title;
        int titleLeft, titleTop;
        int frameLeft, frameTop, frameWidth, frameHeight;
        int label1Left, label1Top; // within the frame
        bool buttonsInFrame; // false: the button positions are the window's
        int setLeft, okLeft, cancelLeft, buttonsTop;
        OnScreenKeyboard::Arrangement arrangement;
    };

    ~KeyChoiceEditor() override;

    // The position being edited; 0 until one was given.
    int SetKey() const { return m_setKey; }
    // Takes a new position. Refused (false, nothing changes) for a position
    // outside the editor's table and while Set is sending.
    bool setSetKey(int position);
    // The number of positions the editor stores into (78 keys, 6 locks).
    virtual int positionCount() const = 0;

    // Opens the editor for position. A closed editor starts afresh: nothing
    // chosen, nothing latched. An open one takes the new position and comes
    // to the front, keeping its choice and latched modifiers. False (nothing
    // opened) when setSetKey refuses the position.
    bool openFor(int position);

    // The choice as decimal text: SelectedCode "0".."104" or "114", empty
    // when nothing is chosen; SelectedAttr "00".."09" or "10".."16".
    QString SelectedCode() const { return m_selectedCode; }
    QString SelectedAttr() const { return m_selectedAttr; }

    OnScreenKeyboard *keyboard() const { return m_keyboard; }
    QLabel *Label1() const { return m_label1; }

    // True while Set's command is under way.
    bool sending() const { return m_sending; }

    // While a whole-keyboard run is under way (ProgramAllScope::running) the
    // editor can neither choose, store nor send; it can still be cancelled.
    bool runInProgress() const;

    // Closes the editor as Cancel does. False while Set is sending.
    bool cancel();

public slots:
    // The host says a whole-keyboard run has begun or ended: the keys,
    // modifiers, OK and Set follow runInProgress().
    void runStateChanged();
    // Command3 "OK": stores the choice for the next Program All.
    void okClicked();
    // Command2 "Set": stores the choice and programs the position now.
    void setClicked();

signals:
    // A definition was written into the tables for position.
    void definitionStored(int position);
    // The editor closed (OK, Set, Cancel, Escape, the close box or cancel());
    // stored says whether OK or Set stored a definition during this opening.
    void closed(bool stored);

protected:
    KeyChoiceEditor(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                    const Layout &layout, QWidget *parent);

    // Writes the choice into the editor's table at position.
    virtual void store(int position, int codeIndex, int attrIndex) = 0;
    // Programs position from what its table entry holds now.
    virtual Status program(int position) = 0;
    // What Label1 shows when a modifier button latches.
    virtual QString latchText(Modifier m) const;

    KeyTables &tables() const { return m_tables; }
    KeyboardLink &link() const { return m_link; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    void done(int result) override;

private:
    void prepare();
    void keyClicked(int index);
    void modifierLatched(Modifier m);
    void modifierReleased(Modifier m);
    void applyCombinationRule();
    void finish(bool programNow);
    void updateControls();
    void setLabel1(const QString &text);

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;

    OnScreenKeyboard *m_keyboard = nullptr;
    QLabel *m_label2 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QLabel *m_label1 = nullptr;
    QToolButton *m_command2 = nullptr; // Set
    QToolButton *m_command3 = nullptr; // OK
    QToolButton *m_command4 = nullptr; // Cancel

    int m_setKey = 0;
    QString m_selectedCode;
    QString m_selectedAttr;
    bool m_prepared = false; // this opening has been prepared
    bool m_stored = false; // OK or Set stored during this opening
    bool m_sending = false;
};

} // namespace vextrel
