/*
 * Holds the three editor windows (single key, string key and key lock) and copy and paste of one
 * key's definition. Each editor is built on first use with the main window as its parent. open
 * checks that the selected position suits the editor, refuses the lock editor while it is sending,
 * then opens the editor for that position. The editors' signals are passed on: a store as
 * definitionStored, a close as grid redraws and editorOpenChanged, and a store that was also sent
 * as definitionSent. m_stored and m_storedSent are shared by all three editors.
 */
#include "ui/main/keyeditorhost.h"

#include "core/programallscope.h"
#include "core/tables.h"
#include "ui/common/programtitle.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/userdialogs.h"

#include <QEvent>
#include <QMainWindow>
#include <QStatusBar>

namespace vextrel {

namespace {

constexpr int StatusMessageMs = 5000;

} // namespace

KeyEditorHost::KeyEditorHost(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                             QMainWindow &window, KeyGrid &grid)
    : QObject(&window)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_window(window)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("keyEditorHost"));
}

bool KeyEditorHost::keySelected(GridPosition selected) const
{
    // Only key positions 1 to KeyCount count; position 0 and every lock position are refused.
    return !selected.isLock() && selected.number >= 1 && selected.number <= KeyCount;
}

bool KeyEditorHost::takes(Editor editor, GridPosition selected) const
{
    // The single and string editors take key positions; the lock editor takes lock positions 1 to
    // LockCount.
    if (editor != Editor::KeyLock)
        return keySelected(selected);
    return selected.isLock() && selected.number >= 1 && selected.number <= LockCount;
}

// Storing is reported by position; closing has the grid redraw what the
// editor says, and a key editor's closing lets the next pointer move
// describe afresh.
void KeyEditorHost::hookUp(EditorWindow *editor, GridPosition::Kind kind)
{
    connect(editor, &EditorWindow::definitionStored, this, [this, kind](int position) {
        // A new store clears m_storedSent; a later definitionSent from the editor sets it again.
        m_stored = {kind, position};
        m_storedSent = false;
        emit definitionStored({kind, position}, false);
    });
    connect(editor, &EditorWindow::closed, this, [this, editor, kind](bool stored) {
        editor->redrawGrid(m_grid);
        if (kind == GridPosition::Kind::Key)
            emit keyCaptionsRedrawn();
        emit captionsRedrawn();
        // definitionSent goes out only if the editor closed having stored and a send followed the
        // last store. The flag is then cleared so the next editor starts fresh.
        if (stored && m_storedSent)
            emit definitionSent(m_stored);
        m_storedSent = false;
        emit editorOpenChanged(editorOpen());
    });
    connect(editor, &EditorWindow::definitionSent, this, [this] { m_storedSent = true; });
}

bool KeyEditorHost::editorOpen() const
{
    // Editors that have never been built are null and are skipped.
    for (const EditorWindow *editor : std::initializer_list<const EditorWindow *> {
             m_singleEditor, m_stringEditor, m_lockEditor}) {
        if (editor && editor->isVisible())
            return true;
    }
    return false;
}

template<class Window> Window *KeyEditorHost::built(Window *&editor, GridPosition::Kind kind)
{
    if (!editor) {
        editor = new Window(m_tables, m_link, m_dialogs, &m_window);
        hookUp(editor, kind);
    }
    return editor;
}

// Built on first use.
EditorWindow *KeyEditorHost::editorFor(Editor editor)
{
    switch (editor) {
    case Editor::SingleKey:
        return built(m_singleEditor, GridPosition::Kind::Key);
    case Editor::StringKey:
        return built(m_stringEditor, GridPosition::Kind::Key);
    case Editor::KeyLock:
        // KeyLock leaves the switch and reaches the lock editor below, as any other value would.
        break;
    }
    return built(m_lockEditor, GridPosition::Kind::Lock);
}

void KeyEditorHost::open(Editor editor, GridPosition selected)
{
    if (!takes(editor, selected))
        return;
    EditorWindow *window = editorFor(editor);
    // Only the lock editor is refused while sending; the key editors open regardless.
    if (editor == Editor::KeyLock && window->sending()) {
        m_dialogs.warning(&m_window, programTitle(),
                          tr("The key lock editor is still sending position %1 to the "
                             "keyboard.\nChoose another position when it has finished.")
                              .arg(window->SetKey()));
        return;
    }
    // editorOpenChanged is emitted only when openFor reports that the editor opened.
    if (window->openFor(selected.number))
        emit editorOpenChanged(editorOpen());
}

void KeyEditorHost::runStateChanged()
{
    if (m_lockEditor)
        m_lockEditor->runStateChanged();
}

// Copy and paste work on a key of the grid, never while Program All runs;
// without a key selected the status line says so.
bool KeyEditorHost::mayCopyOrPaste(GridPosition selected) const
{
    if (ProgramAllScope::running(m_tables))
        return false;
    if (!keySelected(selected)) {
        m_window.statusBar()->showMessage(tr("Copy and paste work on the keys of the grid: "
                                             "press a key first."),
                                          StatusMessageMs);
        return false;
    }
    return true;
}

void KeyEditorHost::copySetting(GridPosition selected)
{
    if (!mayCopyOrPaste(selected))
        return;
    // The buffer keeps its own KeyNo, and on paste the target keeps its own, so KeyNo never moves
    // from one key to another.
    const std::int16_t keyNo = m_copyBuffer.KeyNo;
    m_copyBuffer = m_tables.KeyTable[static_cast<std::size_t>(selected.number)];
    m_copyBuffer.KeyNo = keyNo;
    m_copyCaption = m_grid.key(selected.number)->text();
}

void KeyEditorHost::pasteSetting(GridPosition selected)
{
    if (!mayCopyOrPaste(selected))
        return;
    // An empty caption counts as nothing copied, so pasting it gives a warning.
    if (m_copyCaption.isEmpty()) {
        m_dialogs.warning(&m_window, programTitle(), QStringLiteral("No Data To Paste!"));
        return;
    }
    // Stored for the next Program All or an editor's Set; nothing is sent.
    KeyDef &def = m_tables.KeyTable[static_cast<std::size_t>(selected.number)];
    const std::int16_t keyNo = def.KeyNo;
    def = m_copyBuffer;
    def.KeyNo = keyNo;
    m_grid.setKeyCaption(selected.number, m_copyCaption);
    // The true flag marks this store as a paste; editor stores emit false.
    emit definitionStored(selected, true);
}

} // namespace vextrel
