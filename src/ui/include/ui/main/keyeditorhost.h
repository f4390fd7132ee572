#pragma once

#include "core/keydef.h"
#include "ui/widgets/keygrid.h"

#include <QObject>
#include <QString>

class QMainWindow;

namespace vextrel {

struct KeyTables;
class EditorWindow;
class KeyboardLink;
class KeyBoardLock;
class KeyBoardSingle;
class KeyBoardString;
class UserDialogs;

// The main window's side of the key editors and of copy and paste: opens the
// editor chosen for the selected position (each built on first use, as a
// child of the window), has the grid redraw what an editor changed once it
// closes, and copies one key's definition onto another.
class KeyEditorHost : public QObject
{
    Q_OBJECT
public:
    enum class Editor { SingleKey, StringKey, KeyLock };

    KeyEditorHost(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs, QMainWindow &window,
                  KeyGrid &grid);

    // Opens editor for selected: the two key editors only for a key, the key
    // lock editor only for a key-lock position. The key lock editor is not
    // modal: chosen again while open it takes the new position and comes to
    // the front, keeping its choice; not while it is sending the old one.
    void open(Editor editor, GridPosition selected);

    // CopySetting and PasteSetting on the selected key (never a key-lock
    // position); nothing while the keyboard is being programmed. Paste stores
    // into the table and sends nothing.
    void copySetting(GridPosition selected);
    void pasteSetting(GridPosition selected);
    // What CopySetting took (everything but KeyNo) and the caption its button
    // showed then; an empty caption means nothing to paste.
    const KeyDef &copyBuffer() const { return m_copyBuffer; }
    const QString &copyCaption() const { return m_copyCaption; }

    // The editors, built when first opened (null before).
    KeyBoardSingle *singleKeyEditor() const { return m_singleEditor; }
    KeyBoardString *stringKeyEditor() const { return m_stringEditor; }
    KeyBoardLock *keyLockEditor() const { return m_lockEditor; }
    // True while any of the editors is open.
    bool editorOpen() const;

public slots:
    // A whole-keyboard run began or ended: the key lock editor, which stays
    // open beside the window, follows it.
    void runStateChanged();

signals:
    // A definition was stored into the tables at position: an editor's OK
    // or Set, or (pasted) a paste.
    void definitionStored(GridPosition position, bool pasted);
    // A key editor closed and the grid's key captions were redrawn.
    void keyCaptionsRedrawn();
    // Any editor closed and the grid redrew what it may have changed.
    void captionsRedrawn();
    // The definition last stored at position was also sent to the keyboard
    // (Set); emitted as the editor closes.
    void definitionSent(GridPosition position);
    // An editor opened or closed (editorOpen()).
    void editorOpenChanged(bool open);

private:
    EditorWindow *editorFor(Editor editor);
    template<class Window> Window *built(Window *&editor, GridPosition::Kind kind);
    void hookUp(EditorWindow *editor, GridPosition::Kind kind);
    bool takes(Editor editor, GridPosition selected) const;
    bool keySelected(GridPosition selected) const;
    bool mayCopyOrPaste(GridPosition selected) const;

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;
    QMainWindow &m_window;
    KeyGrid &m_grid;

    // The definition an editor stored during its opening, and whether Set
    // went on to send it (its keys go off while it sends).
    GridPosition m_stored;
    bool m_storedSent = false;

    KeyDef m_copyBuffer;
    QString m_copyCaption;
    // Children of the window, so they never outlive the tables and the link.
    KeyBoardSingle *m_singleEditor = nullptr;
    KeyBoardString *m_stringEditor = nullptr;
    KeyBoardLock *m_lockEditor = nullptr;
};

} // namespace vextrel
