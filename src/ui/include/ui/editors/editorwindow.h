#pragma once

#include "core/status.h"
#include "ui/editors/onscreenkeyboard.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>

#include <initializer_list>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QToolButton;

namespace vextrel {

struct KeyTables;
class KeyboardLink;
class KeyGrid;
class UserDialogs;

// What the key editors share: a fixed window with the on-screen keyboard, a
// title and a frame of the editor's own controls, which defines one position
// (SetKey) at a time. OK stores the definition for the next Program All; Set
// stores it and programs the position at once; every other way of closing
// stores nothing.
//
// The editor is given the tables, the link and the dialogs by its host and
// never reaches into the host's window: it says when it stored a definition
// (definitionStored) and when it closed (closed), and the host then has its
// key grid redrawn as the editor says (redrawGrid).
//
// A press that comes within the double-click interval of the press before
// the editor opened (the second click of a double click on a popup item) is
// dropped, so it never lands on a key of the editor now under the pointer.
//
// While Set is sending, events keep flowing through the paced waits; the
// editor's keys, modifiers and buttons are off and every way of closing it is
// refused until the command has returned. The editor may be destroyed, or
// the application may quit, inside a wait: nothing of the editor is touched
// after the command returns then.
class EditorWindow : public QDialog
{
    Q_OBJECT
public:
    // The window's fixed parts (twips) and the manner of the editor.
    struct Window
    {
        const char *name; // objectName
        const char *caption; // window title
        QSize size; // client area
        Qt::WindowModality modality;
        OnScreenKeyboard::Arrangement arrangement;
        const char *title; // Label2
        QPoint titleAt;
        const char *frameTitle; // Frame1
        QRect frame;
        // True: an open editor takes a new position (openFor, setSetKey).
        // False: it keeps the one it was opened for.
        bool newPositionWhileOpen;
        // True: without a position to store into, the keys and the buttons
        // other than Cancel are off.
        bool offWithoutPosition;
        // Where positionLabel lies within Frame1: space the layout leaves
        // free, left of the command buttons.
        QRect positionPlace;
    };

    ~EditorWindow() override;

    // The position being edited; 0 until one was given.
    int SetKey() const { return m_setKey; }
    // Takes a new position. Refused (false, nothing changes) for a position
    // outside 1..positionCount(), while Set is sending, and while the editor
    // is open unless it takes new positions while open.
    bool setSetKey(int position);
    // The number of positions the editor stores into (78 keys, 6 locks).
    virtual int positionCount() const = 0;
    // What the host's grid redraws once the editor has closed: the captions
    // this editor may have changed, and nothing else.
    virtual void redrawGrid(KeyGrid &grid) const = 0;

    // Opens the editor for position. A closed editor starts afresh. An open
    // one comes to the front: one that takes new positions while open takes
    // this one and keeps what it holds; another comes to the front only for
    // its own position (false for another). False (nothing opened) when
    // setSetKey refuses the position.
    bool openFor(int position);

    OnScreenKeyboard *keyboard() const { return m_keyboard; }

    // Which position the editor defines, "Key 40" or "Key lock 3" (empty
    // without one): shown by positionLabel and given as the window's
    // accessible description, following every new position.
    QString positionText() const;
    QLabel *positionLabel() const { return m_positionLabel; }

    // True while Set's command is under way.
    bool sending() const { return m_sending; }

    // While a whole-keyboard run is under way (ProgramAllScope::running) the
    // editor can neither edit, store nor send; it can still be cancelled.
    bool runInProgress() const;

    // Closes the editor as Cancel does. False while Set is sending.
    bool cancel();

    // Every way of closing ends here: OK, Set, Cancel, Escape, the close box
    // and cancel(). Refused while Set is sending.
    void done(int result) override;

public slots:
    // The host says a whole-keyboard run has begun or ended: the keys,
    // modifiers and every button but Cancel follow runInProgress().
    void runStateChanged();
    // "OK": stores the definition for the next Program All and closes.
    void okClicked();
    // "Set": stores the definition, programs the position now and closes.
    void setClicked();

signals:
    // A definition was written into the tables for position (OK or Set).
    void definitionStored(int position);
    // Set has sent the definition it stored to the keyboard (whole, or
    // until the command failed).
    void definitionSent(int position);
    // The editor closed (OK, Set, Cancel, Escape, the close box or cancel())
    // and the tables hold what stays; stored says whether OK or Set stored a
    // definition during this opening.
    void closed(bool stored);

protected:
    EditorWindow(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs, const Window &window,
                 QWidget *parent);

    // What each editor does at its points of the shared course:

    // A fresh opening, after the keyboard was prepared (nothing latched).
    virtual void opening() = 0;
    // Whether the editor has a position to store into: by default SetKey
    // within 1..positionCount().
    virtual bool holdsPosition() const;
    // Whether OK and Set may store now; says why not. By default refuses
    // (with a message) when the editor holds no position.
    virtual bool readyToStore();
    // Writes the definition into the tables at position.
    virtual void storeDefinition(int position) = 0;
    // Programs position from what the tables hold now.
    virtual Status program(int position) = 0;
    // The first line of the message when Set stored but the keyboard was
    // not programmed; the link's reason follows it.
    virtual QString notProgrammedText() const = 0;
    // Every way of closing, before the latches are cleared.
    virtual void closing() { }
    // The name of a position of this editor: "Key 40" by default.
    virtual QString positionName(int position) const;

    KeyTables &tables() const { return m_tables; }
    KeyboardLink &link() const { return m_link; }
    UserDialogs &dialogs() const { return m_dialogs; }
    QGroupBox *frame1() const { return m_frame1; }
    bool positionInRange(int position) const
    {
        return position >= 1 && position <= positionCount();
    }
    // OK or Set stored during this opening.
    bool storedThisOpening() const { return m_stored; }

    // A grey tool button, 735 x 615 twips at left, top of parent, with a
    // standard picture above its caption.
    static QToolButton *commandButton(const char *name, const QString &caption, const QString &tip,
                                      QStyle::StandardPixmap icon, int left, int top,
                                      QWidget *parent);
    // Connects OK, Set and Cancel, and names the buttons that are off with
    // the keys while the editor is blocked (OK, Set and others); Cancel is
    // off only while Set is sending.
    void setCommands(QToolButton *ok, QToolButton *set, QToolButton *cancelButton,
                     std::initializer_list<QToolButton *> others = {});
    // Switches the keys and buttons on or off for what goes on now.
    void updateControls();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Drops the second click of the double click that opened the editor.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepare();
    void finish(bool programNow);
    void stopWatching();
    void showPosition();

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;
    const bool m_newPositionWhileOpen;
    const bool m_offWithoutPosition;

    OnScreenKeyboard *m_keyboard = nullptr;
    QLabel *m_label2 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QLabel *m_positionLabel = nullptr;
    std::vector<QToolButton *> m_workButtons; // off while blocked
    QToolButton *m_cancelButton = nullptr; // off while sending

    int m_setKey = 0;
    bool m_prepared = false; // this opening has been prepared
    bool m_stored = false; // OK or Set stored during this opening
    bool m_sending = false;
    // The editor often opens under the pointer, from a popup item: the second
    // click of a double click on that item would land on one of its keys. The
    // first press after opening is dropped when it comes within the
    // double-click interval of the last press before opening (by the events'
    // own times); watching ends with that first press.
    bool m_watchingFirstPress = false;
    bool m_droppingClick = false; // a press was dropped; its release is awaited
    std::optional<quint64> m_pressBeforeOpening; // event time in ms
};

} // namespace vextrel
