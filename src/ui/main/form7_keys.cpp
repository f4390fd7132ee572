// The mouse and keyboard side of the main window's grid: selecting a key or
// key-lock position, the popup menus that open the editors for it, the
// description line under the grid, and copy and paste of one key's
// definition onto another.
#include "ui/main/form7.h"

#include "core/programallscope.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/keyboardlink.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/rtbsyntax.h"
#include "ui/widgets/userdialogs.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>

namespace vextrel {

namespace {

constexpr int StatusMessageMs = 5000;

} // namespace

void Form7::connectKeyButtons()
{
    connect(m_grid, &KeyGrid::pressedWith, this,
            [this](GridPosition position, Qt::MouseButton button, const QPoint &globalPos) {
                if (position.isLock())
                    lockPressedWith(position.number, button, globalPos);
                else
                    keyPressedWith(position.number, button, globalPos);
            });
    connect(m_grid, &KeyGrid::pointerOver, this, [this](GridPosition position) {
        if (position.isLock())
            describeLockUnderPointer(position.number);
        else
            describeKeyUnderPointer(position.number);
    });
    // A click comes from the accessibility tools' "press" and selects the
    // position without a popup.
    connect(m_grid, &KeyGrid::clicked, this, [this](GridPosition position) {
        m_currentKey = position.number;
        m_currentIsLock = position.isLock();
        m_settingsSaved = false;
    });
}

// The right button offers copy and paste, any other the two key editors.
// The item chosen runs before this returns.
void Form7::keyPressedWith(int n, Qt::MouseButton button, const QPoint &globalPos)
{
    m_currentKey = n;
    m_currentIsLock = false;
    m_settingsSaved = false;
    m_dialogs.popupMenu(button == Qt::RightButton ? m_cp : m_kdefine, globalPos);
}

// Every button offers the key lock editor.
void Form7::lockPressedWith(int i, Qt::MouseButton, const QPoint &globalPos)
{
    m_currentKey = i;
    m_currentIsLock = true;
    m_settingsSaved = false;
    m_dialogs.popupMenu(m_keyLockDefine, globalPos);
}

bool Form7::keySelected() const
{
    return !m_currentIsLock && m_currentKey >= 1 && m_currentKey <= KeyCount;
}

void Form7::definitionStored()
{
    m_settingsSaved = false;
    keyTableChanged();
}

// The description drawn last may no longer be what the table holds.
void Form7::keyTableChanged()
{
    m_hoverKey = -1;
}

// Storing marks the settings unsaved; closing redraws the captions the
// editor may have changed and lets the next pointer move describe afresh.
void Form7::hookUpKeyEditor(EditorWindow *editor)
{
    connect(editor, &EditorWindow::definitionStored, this, &Form7::definitionStored);
    connect(editor, &EditorWindow::closed, this, [this, editor] {
        editor->redrawGrid(*m_grid);
        keyTableChanged();
    });
}

// The editor for the selected key position, built on first use.
template<class Editor> void Form7::openKeyEditor(Editor *&editor)
{
    if (!keySelected())
        return;
    if (!editor) {
        editor = new Editor(m_tables, m_link, m_dialogs, this);
        hookUpKeyEditor(editor);
    }
    editor->openFor(m_currentKey);
}

void Form7::openSingleKeyEditor()
{
    openKeyEditor(m_singleEditor);
}

void Form7::openStringKeyEditor()
{
    openKeyEditor(m_stringEditor);
}

// Not modal: chosen again while open, the editor takes the new position and
// comes to the front, keeping its choice; not while it is sending the old one.
void Form7::openKeyLockEditor()
{
    if (!m_currentIsLock || m_currentKey < 1 || m_currentKey > LockCount)
        return;
    if (!m_lockEditor) {
        m_lockEditor = new KeyBoardLock(m_tables, m_link, m_dialogs, this);
        connect(m_lockEditor, &KeyChoiceEditor::definitionStored, this, &Form7::definitionStored);
        connect(m_lockEditor, &KeyChoiceEditor::closed, this,
                [this] { m_lockEditor->redrawGrid(*m_grid); });
    }
    if (m_lockEditor->sending()) {
        m_dialogs.warning(this, programTitle(),
                          tr("The key lock editor is still sending position %1 to the "
                             "keyboard.\nChoose another position when it has finished.")
                              .arg(m_lockEditor->SetKey()));
        return;
    }
    m_lockEditor->openFor(m_currentKey);
}

void Form7::copySetting()
{
    if (ProgramAllScope::running(m_tables))
        return;
    if (!keySelected()) {
        statusBar()->showMessage(tr("Copy and paste work on the keys of the grid: "
                                    "press a key first."),
                                 StatusMessageMs);
        return;
    }
    const std::int16_t keyNo = m_copyBuffer.KeyNo;
    m_copyBuffer = m_tables.KeyTable[static_cast<std::size_t>(m_currentKey)];
    m_copyBuffer.KeyNo = keyNo;
    m_copyCaption = m_grid->key(m_currentKey)->text();
}

void Form7::pasteSetting()
{
    if (ProgramAllScope::running(m_tables))
        return;
    if (!keySelected()) {
        statusBar()->showMessage(tr("Copy and paste work on the keys of the grid: "
                                    "press a key first."),
                                 StatusMessageMs);
        return;
    }
    if (m_copyCaption.isEmpty()) {
        m_dialogs.warning(this, programTitle(), QStringLiteral("No Data To Paste!"));
        return;
    }
    // Stored for the next Program All or an editor's Set; nothing is sent.
    KeyDef &def = m_tables.KeyTable[static_cast<std::size_t>(m_currentKey)];
    const std::int16_t keyNo = def.KeyNo;
    def = m_copyBuffer;
    def.KeyNo = keyNo;
    m_grid->setKeyCaption(m_currentKey, m_copyCaption);
    definitionStored();
}

void Form7::describeKeyUnderPointer(int n)
{
    if (n == m_hoverKey)
        return;
    m_hoverKey = n;
    showDescription(describeKey(m_tables, n));
}

// Drawn on every move; the next key is described afresh afterwards.
void Form7::describeLockUnderPointer(int i)
{
    showDescription(describeLock(m_tables, i));
    m_hoverKey = -1;
}

// The token box keeps what it shows.
void Form7::pointerOverBackground()
{
    m_text1->clear();
    m_hoverKey = -1;
}

void Form7::showDescription(const Description &description)
{
    m_text1->setText(latin1Text(description.plainText));
    switch (description.tokenBox) {
    case Description::TokenBox::Hide:
        m_rtb2->hide();
        break;
    case Description::TokenBox::Show:
        m_rtb2->setText(latin1Text(description.tokenText));
        m_rtb2->show();
        break;
    case Description::TokenBox::Keep:
        m_rtb2->setText(latin1Text(description.tokenText));
        break;
    }
}

bool Form7::eventFilter(QObject *watched, QEvent *event)
{
    // Moves over the frames and controls reach the client too (the buttons
    // keep theirs): only the client's own area is background.
    if (watched == m_client && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (!m_client->childAt(move->position().toPoint()))
            pointerOverBackground();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vextrel
