#pragma once

#include "core/keydef.h"
#include "core/status.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStyle>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QGroupBox;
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
class EditorWindow;
class KeyBoardLock;
class KeyBoardSingle;
class KeyBoardString;
class rtbSyntax;
class KeyEventFilter;
class KeyStates;
class frmVirKey;

// The main window: the grid of 78 key buttons and the 6 key-lock buttons,
// the menus and the toolbar strip through which every command is reached,
// the description line, the progress bar of Program All and the status line
// that says which keyboard the bytes go to.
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

    // What the three file commands made of their turn.
    enum class FileOutcome {
        Done, // the file was read or written
        Cancelled, // the file dialog was cancelled or gave no name
        Declined, // the overwrite question was answered No or Cancel
        Failed, // the file could not be read or written; the user was told
    };
    FileOutcome readFile();
    // ReadFile on the file name names, without the file dialog (the command
    // line's FILE): Done, or Failed with the user told.
    FileOutcome readNamedFile(const QString &name);
    FileOutcome writeFile();
    FileOutcome printToFile();
    // The name the shared file dialog starts with next time.
    QString lastFileName() const { return m_fileName; }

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
    bool SettingsSaved() const { return m_settingsSaved; }
    void setSettingsSaved(bool saved) { m_settingsSaved = saved; }

    // The key whose description was drawn last; -1 once the pointer has
    // crossed the window background, passed over a key-lock button or the
    // key table has changed, so that the next move describes afresh.
    int HoverKey() const { return m_hoverKey; }
    void setHoverKey(int n) { m_hoverKey = n; }

    // What CopySetting took from the selected key (everything but KeyNo) and
    // the caption its button showed then; an empty caption means nothing to
    // paste.
    const KeyDef &CopyBuffer() const { return m_copyBuffer; }
    const QString &CopyCaption() const { return m_copyCaption; }
    // CopySetting and PasteSetting, on the selected key position (never a
    // key-lock position). Paste stores into the table and sends nothing.
    void copySetting();
    void pasteSetting();

    // The editors, built when first opened (null before).
    KeyBoardSingle *singleKeyEditor() const { return m_singleEditor; }
    KeyBoardString *stringKeyEditor() const { return m_stringEditor; }
    KeyBoardLock *keyLockEditor() const { return m_lockEditor; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolbar(QWidget *client);
    void buildGrid(QWidget *client);
    void buildDescription(QWidget *client);
    void buildStatusLine();
    QIcon toolbarIcon(const char *qtImage, int largest, QStyle::StandardPixmap fallback) const;
    void highlightToolbarLabel(int index);
    void setRunControlsEnabled(bool enabled);

    // Selection, popups and editors (form7_keys.cpp).
    void connectKeyButtons();
    using PressHandler = void (Form7::*)(int, Qt::MouseButton, const QPoint &);
    using MoveHandler = void (Form7::*)(int);
    void connectPositionButton(KeyButton *button, int position, bool lock, PressHandler press,
                               MoveHandler move);
    void keyPressedWith(int n, Qt::MouseButton button, const QPoint &globalPos);
    void lockPressedWith(int i, Qt::MouseButton button, const QPoint &globalPos);
    bool keySelected() const;
    using KeyCaptionRedraw
        = void (*)(const KeyTables &, const std::function<QAbstractButton *(int)> &);
    void hookUpKeyEditor(EditorWindow *editor, KeyCaptionRedraw redraw);
    template<class Editor> void openKeyEditor(Editor *&editor, KeyCaptionRedraw redraw);
    void openSingleKeyEditor();
    void openStringKeyEditor();
    void openKeyLockEditor();
    void definitionStored();
    void keyTableChanged();
    // The description line.
    void describeKeyUnderPointer(int n);
    void describeLockUnderPointer(int i);
    void pointerOverBackground();
    void showDescription(const Description &description);
    bool testKeyRefused();
    using TableWriter = Status (*)(const KeyTables &, const std::filesystem::path &);
    FileOutcome saveAs(TableWriter write, const QString &failure,
                       const std::function<void(const QString &name)> &written);

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;

    std::array<KeyButton *, 79> m_keys {}; // 1..78
    std::array<KeyButton *, 7> m_locks {}; // 1..6
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QWidget *m_client = nullptr;
    QLineEdit *m_text1 = nullptr;
    rtbSyntax *m_rtb2 = nullptr;
    QProgressBar *m_progress = nullptr;
    std::array<QLabel *, ToolbarPictureCount> m_pictureLabels {};
    QLabel *m_backendLabel = nullptr;

    QMenu *m_filef = nullptr;
    QAction *m_readf = nullptr;
    QAction *m_writef = nullptr;
    QAction *m_printToFile = nullptr;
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

    // The key tester's view of the keyboard, fed by the application's key
    // events while a tester is open; the tester TestKey opened.
    std::unique_ptr<KeyStates> m_keyStates;
    std::unique_ptr<KeyEventFilter> m_keyFilter;
    QPointer<frmVirKey> m_tester;
    bool m_testKeyWaiting = false;
    bool m_closed = false;
    QString m_fileName; // shared by the three file commands

    int m_currentKey = 0;
    bool m_currentIsLock = false;
    bool m_settingsSaved = false;
    int m_hoverKey = 0;
    KeyDef m_copyBuffer;
    QString m_copyCaption;
    // Children of the window, so they never outlive the tables and the link.
    KeyBoardSingle *m_singleEditor = nullptr;
    KeyBoardString *m_stringEditor = nullptr;
    KeyBoardLock *m_lockEditor = nullptr;
};

} // namespace vextrel
