#pragma once

#include "core/status.h"
#include "ui/editors/captionredraw.h"
#include "ui/editors/onscreenlayout.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace vextrel {

struct KeyTables;
class KeyboardLink;
class OnScreenKeyboard;
class UserDialogs;
class rtbSyntax;

// The string key editor: defines key position SetKey (1..78) as a string of
// up to 16 codes. Application-modal.
//
// Every key click and every latch or release of a modifier button appends one
// code to KeyTable[SetKey].Codes and one token to the token text, which rtb1
// shows coloured. The editor works on the table entry directly: it takes the
// old codes out when it opens (keeping them as SavedCodes) and puts them back
// when it closes without OK or Set, so the old string is never shown.
//
// Like the single key and key lock editors it never reaches into its host's
// window: it says when it stored a string (definitionStored) and when it
// closed (closed); the host then marks the string keys (redrawStringCaptions).
//
// While Set is sending, events keep flowing through the paced waits; the
// editor's keys, modifiers and buttons are off and every way of closing it is
// refused until the command has returned.
class KeyBoardString : public QDialog
{
    Q_OBJECT
public:
    KeyBoardString(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                   QWidget *parent = nullptr);
    // An editor destroyed while open puts the old codes back unless the
    // string was stored, as closing does.
    ~KeyBoardString() override;

    // The position being edited; 0 until one was given.
    int SetKey() const { return m_setKey; }
    // Takes a new position. Refused (false, nothing changes) outside 1..78
    // and while the editor is open.
    bool setSetKey(int position);

    // Opens the editor for position, starting afresh: the position's codes
    // are taken out and kept for Cancel, nothing is shown, nothing latched.
    // An open editor only comes to the front (true for its own position,
    // false for another). False (nothing opened) for a position outside 1..78.
    bool openFor(int position);

    // The slot the next code goes to: 1 after opening, at most 17.
    int NextSlot() const { return m_nextSlot; }
    // The token text right after the k-th code was appended (0..16; slot 0 is
    // always empty). Emptied when the editor opens; a slot at NextSlot or
    // above may still hold a text of a code taken back.
    QString SavedTexts(int k) const;
    // The codes the position held when the editor opened, slots 1..16, as
    // decimal text.
    QString SavedCodes(int slot) const;
    // True once OK or Set has kept the string in this opening.
    bool Stored() const { return m_stored; }

    // The token text in display forms, as Text1 holds it and rtb1 shows it.
    QString tokenText() const;

    OnScreenKeyboard *keyboard() const { return m_keyboard; }
    rtbSyntax *rtb1() const { return m_rtb1; }
    QPlainTextEdit *Text1() const { return m_text1; }
    // Holds the pending token; never shown.
    QLabel *Label1() const { return m_label1; }

    // True while Set's command is under way.
    bool sending() const { return m_sending; }

    // While a whole-keyboard run is under way (ProgramAllScope::running) the
    // editor can neither add, remove, store nor send; it can still be
    // cancelled.
    bool runInProgress() const;

    // Closes the editor as Cancel does. False while Set is sending.
    bool cancel();

public slots:
    // The host says a whole-keyboard run has begun or ended: the keys,
    // modifiers, BACK, CLS, OK and Set follow runInProgress().
    void runStateChanged();
    // Command200 "BACK": takes the last code back.
    void backClicked();
    // Command3 "CLS": takes every code back and releases every modifier.
    void clsClicked();
    // Command4 "OK": keeps the string for the next Program All.
    void okClicked();
    // Command2 "Set": keeps the string and programs the key now.
    void setClicked();

signals:
    // The string was written into the table for position (OK or Set).
    void definitionStored(int position);
    // The editor closed (OK, Set, Cancel, Escape, the close box or cancel())
    // and the table holds what it keeps: the new string, or with stored
    // false the codes it had before.
    void closed(bool stored);

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool positionValid() const;
    void prepare();
    void keyClicked(int index);
    void modifierLatched(Modifier m);
    void modifierReleased(Modifier m);
    void setPending(const std::string &token, std::optional<int> code, std::string appended);
    void appendStep();
    void convertAndShow();
    void takeBack();
    void finish(bool programNow);
    void restoreSavedCodes();
    void updateControls();

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;

    OnScreenKeyboard *m_keyboard = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label1 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    rtbSyntax *m_rtb1 = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QToolButton *m_command300 = nullptr; // "+", the append step
    QToolButton *m_command200 = nullptr; // BACK
    QToolButton *m_command3 = nullptr; // CLS
    QToolButton *m_command4 = nullptr; // OK
    QToolButton *m_command2 = nullptr; // Set
    QToolButton *m_command5 = nullptr; // Cancel

    int m_setKey = 0;
    int m_nextSlot = 1;
    std::string m_tokenText; // bytes, display forms applied after each step
    std::array<std::string, 17> m_savedTexts {};
    std::array<QString, 17> m_savedCodes {};
    // The pending token as Label1 holds it, and what a key click already knows
    // about it: its code (a key click adds its own remapped index, never one
    // looked up by name; -1 when the key has no code to add) and the token it
    // appends. Modifier tokens are looked up by name.
    std::optional<int> m_pendingCode;
    std::string m_pendingAppended;
    bool m_prepared = false; // this opening has been prepared
    bool m_codesTaken = false; // the position's codes were saved and cleared
    bool m_stored = false;
    bool m_sending = false;
};

// What the host does when the string key editor has closed: the button of
// every string key is captioned "String"; the other keys' captions, the
// tooltips and the key-lock buttons are left as they are.
void redrawStringCaptions(const KeyTables &tables, const PositionButton &keyButton);

} // namespace vextrel
