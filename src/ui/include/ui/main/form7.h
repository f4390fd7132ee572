#pragma once

#include "core/keydef.h"
#include "ui/main/filecommands.h"
#include "ui/widgets/keygrid.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStyle>

#include <array>
#include <memory>

class QAction;
class QActionGroup;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;

namespace vextrel {

struct Description;
struct KeyTables;
class KeyboardLink;
class UserDialogs;
class KeyButton;
class KeyEditorHost;
class KeyBoardLock;
class KeyBoardSingle;
class KeyBoardString;
class rtbSyntax;
class KeyEventFilter;
class KeyStates;
class ProgramAllRunner;
class RecentFiles;
class TableHistory;
class frmVirKey;

// The main window: the grid of 78 key buttons and the 6 key-lock buttons,
// the menus and the toolbar strip through which every command is reached,
// the description line, the progress bar of Program All and the status line
// that says which keyboard the bytes go to.
//
// The window lays these out, keeps the selected position and the
// description line, and opens the key tester; its collaborators do the rest:
// the grid (KeyGrid), the file commands (FileCommands), Program All
// (ProgramAllRunner), the key editors with copy and paste (KeyEditorHost),
// the undo history of the tables (TableHistory) and the recent files
// (RecentFiles). The members below of the same names forward to them.
//
// Beside the prescribed commands the window has an Edit menu with Undo and
// Redo, the recent files at the end of the File menu, takes a settings file
// dropped onto it as ReadFile does, and names the settings file last read
// or written in its status line.
class Form7 : public QMainWindow
{
    Q_OBJECT
public:
    // tables must be filled (LoadTables) before the window is built; the
    // window draws its captions from them at once.
    Form7(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs, QWidget *parent = nullptr);
    ~Form7() override;

    // The pictures of the toolbar strip, each standing for a command.
    static constexpr int ToolbarPictureCount = 6;

    // Redraws the captions of all key and key-lock buttons and the key
    // buttons' tooltips from the tables.
    void Refreshkb();

    // Key button n (1..78) and key-lock button i (1..6); null outside.
    KeyButton *Command2(int n) const;
    KeyButton *Cmd3(int i) const;
    // The grid of key and key-lock buttons.
    KeyGrid &keyGrid() const { return *m_grid; }

    // What the three file commands made of their turn.
    using FileOutcome = FileCommands::Outcome;
    FileOutcome readFile();
    FileOutcome writeFile();
    FileOutcome printToFile();
    // The name the shared file dialog starts with next time.
    QString lastFileName() const { return m_files->lastFileName(); }

    // Reads the settings file at path as ReadFile does, without the file
    // dialog (the command line's FILE, a recent file, a file dropped onto the
    // window): Done, or Failed with the user told. A recent file that no longer exists is
    // taken off the list, with a message. Nothing while the keyboard is
    // being programmed.
    FileOutcome readFileAt(const QString &path);
    FileOutcome openRecentFile(const QString &path);

    // Undo and Redo of the last change to the tables (an editor's OK or Set,
    // a paste, a file read): the tables, the captions and the description
    // line go back, the settings count as unsaved, and nothing is sent.
    // Nothing while the keyboard is being programmed or an editor is open.
    void undo();
    void redo();

    // The file the status line names: the settings file last read or
    // written (empty before the first).
    QString currentFile() const { return m_currentFile; }

    // Programs every key and key-lock position, holding a ProgramAllScope up
    // to the closing message. True when the whole run went out and "Process
    // ok!" was shown.
    bool programAll();

    // The tables the window shows and edits.
    KeyTables &tables() const { return m_tables; }

    // Opens the key delay dialog as a modal window.
    void openKeyDelay();

    // TestKey: closes a key tester still open, waits 100 ms, then opens the
    // key tester modally over this window's key buttons. Refused, with a
    // message, while the keyboard is being programmed or another command is
    // being sent; a TestKey during the wait does nothing.
    void testKey();
    // The key tester TestKey has open (null when none).
    frmVirKey *keyTester() const;

    // The position the last press or click on a grid or lock button selected
    // (0 before the first one); currentIsLock() says which of the two.
    // setCurrentKey changes the position alone, as a test's starting point.
    int CurrentKey() const { return m_currentKey; }
    void setCurrentKey(int position) { m_currentKey = position; }
    bool currentIsLock() const { return m_currentIsLock; }
    // True once WriteFile has saved the settings; every press or click on a
    // grid or lock button and every definition stored (an editor's OK or
    // Set, a paste) clears it. Checked when the window closes; set, it lets
    // the window close without the save question.
    bool SettingsSaved() const { return m_files->settingsSaved(); }
    void setSettingsSaved(bool saved) { m_files->setSettingsSaved(saved); }

    // The key whose description was drawn last; -1 once the pointer has
    // crossed the window background, passed over a key-lock button or the
    // key table has changed, so that the next move describes afresh.
    int HoverKey() const { return m_hoverKey; }
    void setHoverKey(int n) { m_hoverKey = n; }

    // What CopySetting took from the selected key (everything but KeyNo) and
    // the caption its button showed then; an empty caption means nothing to
    // paste.
    const KeyDef &CopyBuffer() const;
    const QString &CopyCaption() const;
    // CopySetting and PasteSetting, on the selected key position (never a
    // key-lock position). Paste stores into the table and sends nothing.
    void copySetting();
    void pasteSetting();

    // The editors, built when first opened (null before).
    KeyBoardSingle *singleKeyEditor() const;
    KeyBoardString *stringKeyEditor() const;
    KeyBoardLock *keyLockEditor() const;

    // The collaborators.
    FileCommands &fileCommands() const { return *m_files; }
    ProgramAllRunner &programAllRunner() const { return *m_runner; }
    KeyEditorHost &keyEditorHost() const { return *m_editors; }
    TableHistory &tableHistory() const { return *m_history; }
    RecentFiles &recentFiles() const { return *m_recent; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenus();
    void buildToolbar(QWidget *client);
    void buildGrid(QWidget *client);
    void buildDescription(QWidget *client);
    void buildStatusLine();
    QIcon toolbarIcon(const char *qtImage, int largest, QStyle::StandardPixmap fallback) const;
    void highlightToolbarLabel(int index);
    void buildCollaborators();
    void buildHistory();

    // Selection and popups.
    void connectGrid();
    void select(GridPosition position);
    void pressedWith(GridPosition position, Qt::MouseButton button, const QPoint &globalPos,
                     bool fromKeyboard);
    GridPosition selected() const;
    void definitionStored(GridPosition position, bool pasted);
    void keyTableChanged();
    // The undo history.
    void fileRead(const QString &path);
    void fileWritten(const QString &path);
    void restored(bool undone, bool sent, GridPosition position);
    void updateUndoActions();
    void updateFileStatus();
    QString droppedFile(const QMimeData *mime) const;
    // The description line.
    void describeKeyUnderPointer(int n);
    void describeLockUnderPointer(int i);
    void describeFocused(GridPosition position);
    void pointerOverBackground();
    void describe(GridPosition position);
    void showDescription(const Description &description);
    bool testKeyRefused();

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;

    KeyGrid *m_grid = nullptr;
    FileCommands *m_files = nullptr;
    ProgramAllRunner *m_runner = nullptr;
    KeyEditorHost *m_editors = nullptr;
    TableHistory *m_history = nullptr;
    RecentFiles *m_recent = nullptr;
    QWidget *m_client = nullptr;
    QLineEdit *m_text1 = nullptr;
    rtbSyntax *m_rtb2 = nullptr;
    QProgressBar *m_progress = nullptr;
    std::array<QLabel *, ToolbarPictureCount> m_pictureLabels {};
    QLabel *m_backendLabel = nullptr;
    QLabel *m_fileLabel = nullptr;
    QString m_currentFile;

    QMenu *m_filef = nullptr;
    QAction *m_readf = nullptr;
    QAction *m_writef = nullptr;
    QAction *m_printToFile = nullptr;
    QMenu *m_editMenu = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QMenu *m_kdefine = nullptr;
    QMenu *m_keyLockDefine = nullptr;
    QMenu *m_cp = nullptr;
    QAction *m_singleKeydefine2 = nullptr;
    QAction *m_stringKeydefine2 = nullptr;
    QAction *m_keyLockDefine2 = nullptr;
    QAction *m_copySetting = nullptr;
    QAction *m_pasteSetting = nullptr;
    QAction *m_keyDelaytime = nullptr;
    QAction *m_testKey = nullptr;
    QAction *m_programAll = nullptr;
    QAction *m_exitme = nullptr;
    // Every command a whole-keyboard run switches off.
    QActionGroup *m_runControls = nullptr;

    // The key tester's view of the keyboard, fed by the application's key
    // events while a tester is open; the tester TestKey opened.
    std::unique_ptr<KeyStates> m_keyStates;
    std::unique_ptr<KeyEventFilter> m_keyFilter;
    QPointer<frmVirKey> m_tester;
    bool m_testKeyWaiting = false;
    bool m_closed = false;

    int m_currentKey = 0;
    bool m_currentIsLock = false;
    int m_hoverKey = 0;
    // The position the description line describes (number 0: none).
    GridPosition m_described;
};

} // namespace vextrel
