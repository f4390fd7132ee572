// Undo and redo of the changes to the tables, the recent files, a file dropped
// onto the window and the status line's file name.
#include "core/settingsfile.h"
#include "core/tables.h"
#include "testsupport/uifixture.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"
#include "ui/main/form7.h"
#include "ui/main/recentfiles.h"
#include "ui/widgets/keybutton.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// What the user sees of the tables at one point.
struct Shown
{
    // The arrays are indexed by key and lock number; differences reads only 1..KeyCount and
    // 1..LockCount.
    std::array<KeyDef, 81> keys;
    std::array<KeyDef, 7> locks;
    QStringList captions; // keys 1..78, then the key lock 1..6

    // The defaulted equality compares both tables and all captions at once; it decides whether a
    // step matches a history entry.
    friend bool operator==(const Shown &, const Shown &) = default;
};

Shown shown(Rig &rig)
{
    // The tables are copied at this moment, so a later change to rig.tables leaves the snapshot as
    // it was.
    Shown s {rig.tables.KeyTable, rig.tables.LockTable, {}};
    for (int n = 1; n <= KeyCount; ++n)
        s.captions << rig.window().Command2(n)->text();
    for (int i = 1; i <= LockCount; ++i)
        s.captions << rig.window().Cmd3(i)->text();
    return s;
}

// Builds a readable failure message naming each differing key, lock and caption; captions are
// numbered from 1, keys first and then the lock positions, and both lists come from shown with the
// same length.
QString differences(const Shown &got, const Shown &want)
{
    QStringList out;
    for (int n = 1; n <= KeyCount; ++n) {
        if (got.keys[std::size_t(n)] != want.keys[std::size_t(n)])
            out << QStringLiteral("key %1").arg(n);
    }
    for (int i = 1; i <= LockCount; ++i) {
        if (got.locks[std::size_t(i)] != want.locks[std::size_t(i)])
            out << QStringLiteral("lock %1").arg(i);
    }
    for (int k = 0; k < got.captions.size(); ++k) {
        if (got.captions[k] != want.captions[k])
            out << QStringLiteral("caption %1: \"%2\", want \"%3\"")
                       .arg(k + 1)
                       .arg(got.captions[k], want.captions[k]);
    }
    return out.join(QStringLiteral("; "));
}

// Clicks through an open editor: "k43" an on-screen key, a modifier by its
// name, "OK" or "Set".
void clickThrough(QWidget *editor, const QStringList &clicks)
{
    // QVERIFY and QVERIFY2 in this void helper return only from the helper; callers have to check
    // QTest::currentTestFailed afterwards.
    QVERIFY(editor && editor->isVisible());
    auto *keyboard = editor->findChild<OnScreenKeyboard *>();
    for (const QString &click : clicks) {
        QWidget *target = nullptr;
        // OK maps to the editor's Command3 button, Set to Command2, "k43" to on-screen key 43
        // through Command1, and any other word to a child of the keyboard with that object name.
        if (click == QLatin1String("OK"))
            target = editor->findChild<QToolButton *>(QStringLiteral("Command3"));
        else if (click == QLatin1String("Set"))
            target = editor->findChild<QToolButton *>(QStringLiteral("Command2"));
        else if (click.startsWith(QLatin1Char('k')))
            target = keyboard->Command1(click.mid(1).toInt());
        else
            target = keyboard->findChild<QWidget *>(click);
        QVERIFY2(target, qPrintable(click));
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // The last click, OK or Set, must have closed the editor.
    QVERIFY(!editor->isVisible());
}

// Steps: "ok KEY CODEKEY" and "set KEY CODEKEY" (the single key editor on
// KEY, on-screen key CODEKEY, OK or Set), "lock POS CODEKEY" and "setlock
// POS CODEKEY" (the key lock editor), "paste FROM TO", "read A" / "read B"
// (a settings file), "write", "undo", "redo".
using Steps = QStringList;

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void undoRestoresWhatWasShown_data();
    void undoRestoresWhatWasShown();
    void undoOfSetSaysTheKeyboardKeepsIt();
    void undoIsOffDuringProgramAll();
    void undoIsOffWhileAnEditorIsOpen();
    void closingAfterUndoAsks();

    void recentFilesAreSharedBetweenWindows();
    void missingRecentFileIsDropped();
    void recentFilesKeepEight();
    void droppedFileIsRead();
    void dropOfOtherThingsIsRefused();
    void statusLineNamesTheFile();

private:
    void step(Rig &rig, const QString &step);

    // The shipped tables are loaded once in initTestCase and copied into each Rig.
    std::unique_ptr<LoadedTables> m_shipped;
    // The temporary directory holds the two settings files and every file the tests write; it
    // lasts as long as the test object.
    QTemporaryDir m_dir;
    QString m_fileA;
    QString m_fileB;
};

void TestUndo::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
    QVERIFY(m_dir.isValid());
    // Two settings files that differ from the shipped tables and from each
    // other, on keys and on the key lock.
    m_fileA = m_dir.filePath(QStringLiteral("a.txt"));
    m_fileB = m_dir.filePath(QStringLiteral("b.txt"));
    // Key 5 takes key 30's definition with its own KeyNo put back, and lock 2 takes key 12's code.
    // B changes key 6 and lock 5 instead, so reading either file after the other still changes
    // what is shown.
    KeyTables a = m_shipped->tables;
    a.KeyTable[5] = a.KeyTable[30];
    a.KeyTable[5].KeyNo = 5;
    a.LockTable[2].CodeIndex = a.KeyTable[12].CodeIndex;
    QVERIFY(WriteSettingsFile(a, m_fileA.toStdString()));
    KeyTables b = m_shipped->tables;
    b.KeyTable[6] = b.KeyTable[40];
    b.KeyTable[6].KeyNo = 6;
    b.LockTable[5].CodeIndex = b.KeyTable[20].CodeIndex;
    QVERIFY(WriteSettingsFile(b, m_fileB.toStdString()));
}

// The first word picks the action. For example "ok 14 43" left-clicks key 14, chooses
// SingleKeydefine2, clicks on-screen key 43, then OK.
void TestUndo::step(Rig &rig, const QString &text)
{
    Form7 &window = rig.window();
    const QStringList words = text.split(QLatin1Char(' '));
    const QString &what = words[0];
    if (what == QLatin1String("ok") || what == QLatin1String("set")) {
        pressAndChoose(rig, window.Command2(words[1].toInt()), Qt::LeftButton,
                       QStringLiteral("SingleKeydefine2"));
        clickThrough(window.singleKeyEditor(),
                     {QLatin1Char('k') + words[2], what == QLatin1String("ok") ? "OK" : "Set"});
    } else if (what == QLatin1String("lock") || what == QLatin1String("setlock")) {
        pressAndChoose(rig, window.Cmd3(words[1].toInt()), Qt::LeftButton,
                       QStringLiteral("KeyLockDefine2"));
        clickThrough(window.keyLockEditor(),
                     {QLatin1Char('k') + words[2], what == QLatin1String("lock") ? "OK" : "Set"});
    } else if (what == QLatin1String("paste")) {
        // A paste is two context menus: CopySetting on FROM, then PasteSetting on TO.
        pressAndChoose(rig, window.Command2(words[1].toInt()), Qt::RightButton,
                       QStringLiteral("CopySetting"));
        pressAndChoose(rig, window.Command2(words[2].toInt()), Qt::RightButton,
                       QStringLiteral("PasteSetting"));
    } else if (what == QLatin1String("read")) {
        // The scripted file chooser answers with A's or B's path.
        rig.dialogs.fileNames = {words[1] == QLatin1String("A") ? m_fileA : m_fileB};
        QCOMPARE(window.readFile(), Form7::FileOutcome::Done);
    } else if (what == QLatin1String("write")) {
        rig.dialogs.fileNames = {m_dir.filePath(QStringLiteral("written.txt"))};
        // The old output is removed first, so the write meets no existing file.
        QFile::remove(rig.dialogs.fileNames.front());
        QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);
    } else if (what == QLatin1String("undo") || what == QLatin1String("redo")) {
        // Through the action, as the Edit menu and the shortcut reach it (a
        // shortcut needs the window active, which a real X server may not
        // grant a test at once).
        window.findChild<QAction *>(what)->trigger();
    } else {
        // An unknown step fails at once, showing the whole step text.
        QFAIL(qPrintable(text));
    }
}

void TestUndo::undoRestoresWhatWasShown_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::newRow("OK") << Steps {"ok 14 43", "undo", "redo", "undo"};
    QTest::newRow("Set") << Steps {"set 14 43", "undo", "redo"};
    QTest::newRow("paste") << Steps {"paste 30 14", "undo", "redo", "undo"};
    QTest::newRow("key lock OK and Set")
        << Steps {"lock 3 2", "setlock 4 3", "undo", "undo", "redo", "redo"};
    QTest::newRow("read") << Steps {"read A", "undo", "redo", "read B", "undo", "undo", "redo"};
    // Extra undos at the start and extra redos at the end must change nothing; the history index
    // in the test stays clamped.
    QTest::newRow("past the start")
        << Steps {"ok 14 43", "undo", "undo", "undo", "redo", "redo", "redo"};
    QTest::newRow("mixed") << Steps {"read A", "ok 14 43",  "paste 14 20", "lock 2 5", "undo",
                                     "undo",   "set 21 60", "write",       "undo",     "redo",
                                     "undo",   "undo",      "undo",        "redo",     "redo",
                                     "redo",   "redo"};
    // The paste after an undo drops the redo step for key 15, so the redo that follows does
    // nothing.
    QTest::newRow("a new change drops the redo steps")
        << Steps {"ok 14 43", "ok 15 60", "undo", "paste 30 15", "redo", "undo", "undo", "undo"};
    QTest::newRow("string key pasted, key read over it")
        << Steps {"paste 27 3", "read B", "undo", "undo", "redo", "redo", "undo"};
}

// After each step the tables and every caption are what they were at that
// point of the history, and the settings count as unsaved after an undo or
// a redo; nothing is sent by either.
void TestUndo::undoRestoresWhatWasShown()
{
    QFETCH(Steps, steps);
    clearUserSettings();
    KeyTables start = m_shipped->tables;
    // Key 27 a string key, so that a paste carries "String".
    start.KeyTable[27].IsString = true;
    // Key 27 becomes a string key whose second code is key 12's code.
    start.KeyTable[27].Codes[1] = start.KeyTable[12].CodeIndex;
    Rig rig(start);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // history holds a snapshot for each point reached and at indexes the current one; it starts
    // with the tables as loaded.
    std::vector<Shown> history {shown(rig)};
    std::size_t at = 0;
    for (const QString &text : steps) {
        // The trace length before the step shows whether undo or redo sent anything.
        const std::size_t traceBefore = rig.trace.lines.size();
        step(rig, text);
        // A failed check inside step or clickThrough only left that helper, so the test stops
        // here.
        if (QTest::currentTestFailed())
            return;
        const Shown now = shown(rig);
        // Undo moves back one point and redo forward one, each clamped to the history. For "ok 14
        // 43", undo, redo, undo: at goes 1, 0, 1, 0.
        if (text == QLatin1String("undo") || text == QLatin1String("redo")) {
            if (text == QLatin1String("undo") && at > 0)
                --at;
            else if (text == QLatin1String("redo") && at + 1 < history.size())
                ++at;
            QVERIFY2(now == history[at], qPrintable(text + ": " + differences(now, history[at])));
            QVERIFY2(rig.trace.lines.size() == traceBefore, qPrintable(text + " sent bytes"));
            QVERIFY2(!window.SettingsSaved(), qPrintable(text));
        } else if (text == QLatin1String("write")) {
            QVERIFY(window.SettingsSaved());
            QVERIFY(now == history[at]);
        } else {
            // Any other step must change something; the entries beyond the current point are
            // dropped before the new one is appended, as a redo list is after a new change.
            QVERIFY2(!(now == history[at]), qPrintable(text + " changed nothing"));
            history.resize(at + 1);
            history.push_back(now);
            ++at;
        }
        // Undo is enabled only with an earlier point, and redo only with a later one.
        QCOMPARE(window.findChild<QAction *>("undo")->isEnabled(), at > 0);
        QCOMPARE(window.findChild<QAction *>("redo")->isEnabled(), at + 1 < history.size());
    }
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

// Set sends the key to the keyboard, so undoing it says in the status bar that key 14 stays on the
// keyboard until Program All; redo says so too, and neither sends anything.
void TestUndo::undoOfSetSaysTheKeyboardKeepsIt()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    step(rig, QStringLiteral("set 14 43"));
    QVERIFY(!rig.trace.lines.empty()); // Set sent it
    const std::size_t sent = rig.trace.lines.size();
    window.statusBar()->clearMessage();
    window.undo();
    QVERIFY2(window.statusBar()->currentMessage().contains(QLatin1String("key 14")),
             qPrintable(window.statusBar()->currentMessage()));
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("Program All")));
    window.redo();
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("key 14")));
    QCOMPARE(rig.trace.lines.size(), sent);

    // OK sent nothing: its undo has nothing to say about the keyboard.
    step(rig, QStringLiteral("ok 15 60"));
    window.statusBar()->clearMessage();
    window.undo();
    QCOMPARE(window.statusBar()->currentMessage(), QString());

    // The key lock editor's Set is said by its position.
    step(rig, QStringLiteral("setlock 2 5"));
    window.undo();
    QVERIFY(window.statusBar()->currentMessage().contains(QLatin1String("key lock 2")));
}

// During Program All the wait hook tries undo by the action, the slot and the shortcut on the
// first wait and every 50th after it; none may be enabled or change the tables.
void TestUndo::undoIsOffDuringProgramAll()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    step(rig, QStringLiteral("ok 14 43"));
    const Shown changed = shown(rig);
    auto *undo = window.findChild<QAction *>("undo");
    QVERIFY(undo->isEnabled());

    bool offThroughout = true;
    bool undoneDuring = false;
    int checks = 0;
    rig.onWait = [&](int) {
        if (++checks % 50 != 1)
            return;
        // The whole Edit menu must be disabled too, not only the action.
        offThroughout = offThroughout && !undo->isEnabled()
            && !window.findChild<QMenu *>("editMenu")->isEnabled();
        undo->trigger();
        window.undo();
        QTest::keySequence(&window, QKeySequence::Undo);
        undoneDuring = undoneDuring || !(shown(rig) == changed);
    };
    QVERIFY(window.programAll());
    rig.onWait = nullptr;
    // More than one check shows that the run really waited while the hook was set.
    QVERIFY(checks > 1);
    QVERIFY(offThroughout);
    QVERIFY(!undoneDuring);
    // After the run undo is enabled again, and one undo reverts the change made before it.
    QVERIFY(undo->isEnabled());
    window.undo();
    QVERIFY(!(shown(rig) == changed));
}

void TestUndo::undoIsOffWhileAnEditorIsOpen()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    step(rig, QStringLiteral("ok 14 43"));
    const Shown changed = shown(rig);
    auto *undo = window.findChild<QAction *>("undo");

    // The single key editor is modal; the key lock editor stays beside the
    // window, whose shortcuts would reach Undo.
    pressAndChoose(rig, window.Command2(20), Qt::LeftButton, QStringLiteral("SingleKeydefine2"));
    QVERIFY(window.singleKeyEditor()->isVisible());
    // The single key editor is modal, so undo stays off and even a direct undo() call leaves the
    // tables unchanged.
    QVERIFY(QApplication::activeModalWidget() == window.singleKeyEditor());
    QVERIFY(!undo->isEnabled());
    window.undo();
    QVERIFY(shown(rig) == changed);
    window.singleKeyEditor()->cancel();
    QVERIFY(undo->isEnabled());

    pressAndChoose(rig, window.Cmd3(2), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    QVERIFY(window.keyLockEditor()->isVisible());
    QVERIFY(!undo->isEnabled());
    // With the non-modal key lock editor open, the window is made active again so that its Undo
    // shortcut really reaches it, and must still do nothing.
    window.activateWindow(); // the user comes back to the window
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence::Undo);
    window.undo();
    QVERIFY(shown(rig) == changed);
    // Once the key lock editor is cancelled, the same shortcut does undo the earlier change.
    QVERIFY(window.keyLockEditor()->cancel());
    QVERIFY(undo->isEnabled());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence::Undo);
    QVERIFY(!(shown(rig) == changed));
}

// An undo right after a save is a change the close question asks about.
void TestUndo::closingAfterUndoAsks()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    step(rig, QStringLiteral("ok 14 43"));
    step(rig, QStringLiteral("write"));
    QVERIFY(window.SettingsSaved());
    window.undo();
    QVERIFY(!window.SettingsSaved());
    // No declines saving, so the close goes ahead after the one question.
    rig.dialogs.answers.push_back({QMessageBox::No});
    QVERIFY(window.close());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Question),
             QStringList {"Want to save setting to file?"});
}

namespace {

// Returns the item texts in order, each as "&N name", for example "&1 a.txt".
QStringList recentItems(Form7 &window)
{
    QStringList items;
    for (QAction *item : window.recentFiles().items())
        items << item->text();
    return items;
}

// Separators appear as "-", so the test sees where the recent files start after the fixed entries.
QStringList fileMenu(Form7 &window)
{
    QStringList texts;
    for (QAction *action : window.findChild<QMenu *>("filef")->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Two windows, one after the other and side by side, share the list through
// the user settings; reading and writing put a file first.
void TestUndo::recentFilesAreSharedBetweenWindows()
{
    // The first rig lives in an inner block and is destroyed before the second is built, so the
    // list can only reach the second window through the user settings.
    clearUserSettings();
    const QString written = m_dir.filePath(QStringLiteral("w.txt"));
    {
        Rig first(m_shipped->tables);
        Form7 &window = first.window();
        // With an empty list the File menu has no separator and no items.
        QCOMPARE(fileMenu(window), (QStringList {"ReadFile", "WriteFile", "PrintToFile"}));
        step(first, QStringLiteral("read A"));
        step(first, QStringLiteral("read B"));
        first.dialogs.fileNames = {written};
        QFile::remove(written);
        QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);
        // The report is not a settings file.
        first.dialogs.fileNames = {m_dir.filePath(QStringLiteral("report.txt"))};
        QCOMPARE(window.printToFile(), Form7::FileOutcome::Done);
        // a.txt was read first and again last: it moves to the front and still appears once,
        // giving a, w, b.
        step(first, QStringLiteral("read A")); // again: moves up, not twice
        QCOMPARE(fileMenu(window),
                 (QStringList {"ReadFile", "WriteFile", "PrintToFile", "-", "&1 a.txt", "&2 w.txt",
                               "&3 b.txt"}));
    }

    Rig second(m_shipped->tables);
    Form7 &window = second.window();
    // The second window starts with the list the first one left behind.
    QCOMPARE(recentItems(window), (QStringList {"&1 a.txt", "&2 w.txt", "&3 b.txt"}));
    QCOMPARE(
        window.recentFiles().files(),
        (QStringList {QFileInfo(m_fileA).absoluteFilePath(), QFileInfo(written).absoluteFilePath(),
                      QFileInfo(m_fileB).absoluteFilePath()}));

    // Choosing one reads it as ReadFile does, undo step and all.
    window.findChild<QAction *>("recentFile3")->trigger();
    KeyTables b = m_shipped->tables;
    // The expected tables are the shipped ones with B read over them, as ReadFile would produce.
    QVERIFY(ReadSettingsFile(b, m_fileB.toStdString()));
    QVERIFY(second.tables.KeyTable == b.KeyTable && second.tables.LockTable == b.LockTable);
    QVERIFY(window.findChild<QAction *>("undo")->isEnabled());
    QCOMPARE(window.currentFile(), QFileInfo(m_fileB).absoluteFilePath());
    QApplication::processEvents(); // the old items go
    QCOMPARE(recentItems(window), (QStringList {"&1 b.txt", "&2 a.txt", "&3 w.txt"}));

    // A second window open beside it sees the list as it is now.
    Rig third(m_shipped->tables);
    // A third window opened beside the second reads the list after its last change.
    QCOMPARE(recentItems(third.window()), (QStringList {"&1 b.txt", "&2 a.txt", "&3 w.txt"}));
    QCOMPARE(second.dialogs.unexpected(), 0);
}

void TestUndo::missingRecentFileIsDropped()
{
    clearUserSettings();
    // gone.txt is a copy of A that is read, pushed down by B, and then deleted, so it sits second
    // in the list.
    const QString gone = m_dir.filePath(QStringLiteral("gone.txt"));
    QVERIFY(QFile::copy(m_fileA, gone));
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    rig.dialogs.fileNames = {gone};
    QCOMPARE(window.readFile(), Form7::FileOutcome::Done);
    step(rig, QStringLiteral("read B"));
    QVERIFY(QFile::remove(gone));
    const Shown before = shown(rig);
    QCOMPARE(recentItems(window), (QStringList {"&1 b.txt", "&2 gone.txt"}));

    // Choosing the missing file warns once naming it, reads nothing, and drops it from the list,
    // leaving only b.txt.
    window.findChild<QAction *>("recentFile2")->trigger();
    QCOMPARE(rig.dialogs.count(DialogCall::Warning), 1);
    QVERIFY(rig.dialogs.textsOf(DialogCall::Warning).front().contains(QLatin1String("gone.txt")));
    QVERIFY(shown(rig) == before);
    QApplication::processEvents();
    QCOMPARE(recentItems(window), QStringList {"&1 b.txt"});
    QCOMPARE(window.recentFiles().files().size(), 1);
}

void TestUndo::recentFilesKeepEight()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    // Ten files are read in turn, f1 to f10; only MaxFiles of them stay, newest first, so f10 to
    // f3 are kept and f1 and f2 are dropped.
    for (int k = 1; k <= 10; ++k) {
        const QString name = m_dir.filePath(QStringLiteral("f%1.txt").arg(k));
        QFile::remove(name);
        QVERIFY(QFile::copy(m_fileA, name));
        QCOMPARE(window.readFileAt(name), Form7::FileOutcome::Done);
    }
    QCOMPARE(recentItems(window).size(), RecentFiles::MaxFiles);
    QCOMPARE(recentItems(window).front(), QStringLiteral("&1 f10.txt"));
    QCOMPARE(recentItems(window).back(), QStringLiteral("&8 f3.txt"));
}

void TestUndo::droppedFileIsRead()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(m_fileB)});
    const QPoint at = window.Command2(40)->geometry().center();
    // The drag must be accepted on entering before the drop is sent; both are aimed at key 40's
    // centre.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(drop.isAccepted());

    KeyTables b = m_shipped->tables;
    QVERIFY(ReadSettingsFile(b, m_fileB.toStdString()));
    QVERIFY(rig.tables.KeyTable == b.KeyTable && rig.tables.LockTable == b.LockTable);
    // Lock 5's caption is compared with a fresh window built from B's tables.
    QCOMPARE(window.Cmd3(5)->text(), Rig(b).window().Cmd3(5)->text());
    QCOMPARE(window.currentFile(), QFileInfo(m_fileB).absoluteFilePath());
    QCOMPARE(window.recentFiles().files().front(), QFileInfo(m_fileB).absoluteFilePath());
    // A dropped file is an undo step like a read, so one undo brings back the shipped key table.
    window.undo();
    QVERIFY(rig.tables.KeyTable == m_shipped->tables.KeyTable);

    // A bad settings file dropped: the message ReadFile gives, nothing read.
    const QString bad = m_dir.filePath(QStringLiteral("bad.txt"));
    // The bad file's drag is still accepted, because it is one local file; the refusal comes when
    // it is read, as one error dialog with the tables unchanged.
    QVERIFY(writeFileBytes(bad, "not a settings file\n"));
    const auto before = rig.tables.KeyTable;
    mime.setUrls({QUrl::fromLocalFile(bad)});
    // The application hands a drop to the widget that took its drag.
    QDragEnterEvent badEnter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &badEnter);
    QVERIFY(badEnter.isAccepted());
    QDropEvent badDrop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &badDrop);
    QCOMPARE(rig.dialogs.count(DialogCall::Error), 1);
    QVERIFY(rig.tables.KeyTable == before);
}

// Plain text, a remote URL, two files and a folder are each refused on entering and on dropping,
// with no message box and no change.
void TestUndo::dropOfOtherThingsIsRefused()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    const auto before = rig.tables.KeyTable;
    const QPoint at(10, 10);
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(m_fileA), QUrl::fromLocalFile(m_fileB)});
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(m_dir.path())});
    for (QMimeData *mime : {&text, &remote, &two, &folder}) {
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(!drop.isAccepted());
    }
    QVERIFY(rig.tables.KeyTable == before);
    QCOMPARE(rig.dialogs.messageBoxCount(), 0);

    // Nor a file while the keyboard is being programmed.
    QMimeData file;
    // Only the first wait of Program All tries the drop, and both the enter and the drop must be
    // refused.
    file.setUrls({QUrl::fromLocalFile(m_fileA)});
    bool refused = true;
    bool once = false;
    rig.onWait = [&](int) {
        if (once)
            return;
        once = true;
        QDragEnterEvent enter(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        refused = !enter.isAccepted() && !drop.isAccepted();
    };
    QVERIFY(window.programAll());
    QVERIFY(once && refused);
    QVERIFY(rig.tables.KeyTable == before);
}

void TestUndo::statusLineNamesTheFile()
{
    clearUserSettings();
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    // The file label stays hidden until a file has been read or written.
    auto *label = window.findChild<QLabel *>("fileStatus");
    QVERIFY(label);
    QVERIFY(!label->isVisible()); // no file yet
    step(rig, QStringLiteral("read A"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("a.txt"));
    // The tooltip holds the full absolute path with native separators, while the label shows only
    // the file name.
    QVERIFY(
        label->toolTip().contains(QDir::toNativeSeparators(QFileInfo(m_fileA).absoluteFilePath())));
    step(rig, QStringLiteral("ok 14 43"));
    // An edit adds "(changed)"; undo back to the state as read removes it and redo adds it again.
    QCOMPARE(label->text(), QStringLiteral("a.txt (changed)"));
    window.undo(); // back to the file as read
    QCOMPARE(label->text(), QStringLiteral("a.txt"));
    window.redo();
    QCOMPARE(label->text(), QStringLiteral("a.txt (changed)"));
    step(rig, QStringLiteral("write"));
    // After a write the label names the written file, and undoing past that write marks it
    // changed.
    QCOMPARE(label->text(), QStringLiteral("written.txt"));
    window.undo();
    QCOMPARE(label->text(), QStringLiteral("written.txt (changed)"));
    // Beside the backend's name, within the window.
    auto *backend = window.findChild<QLabel *>("backendStatus");
    QVERIFY(backend->isVisible());
    QVERIFY(!label->geometry().intersects(backend->geometry()));
    QVERIFY(window.statusBar()->rect().contains(label->geometry()));
    // The title matches a fresh window's, so the file name appears only in the status line.
    QCOMPARE(window.windowTitle(), Rig(m_shipped->tables).window().windowTitle());

    // A long name is shortened; the whole path stays in the tooltip.
    const QString longName = m_dir.filePath(QString(120, QLatin1Char('x')) + ".txt");
    QVERIFY(QFile::copy(m_fileA, longName));
    QCOMPARE(window.readFileAt(longName), Form7::FileOutcome::Done);
    // A name of 120 characters is cut with an ellipsis, U+2026, while the tooltip keeps the whole
    // path and both labels stay inside the status bar without overlapping.
    QVERIFY(label->text().contains(QChar(0x2026)));
    QVERIFY(label->toolTip().contains(QDir::toNativeSeparators(longName)));
    QVERIFY(!label->geometry().intersects(backend->geometry()));
    QVERIFY(window.statusBar()->rect().contains(label->geometry()));
    QVERIFY(window.statusBar()->rect().contains(backend->geometry()));
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
