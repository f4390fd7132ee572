// The main window: layout, captions, menus, toolbar strip and closing.
#include "testsupport/uifixture.h"
#include "ui/common/programicon.h"
#include "ui/main/form7.h"
#include "ui/main/keydelay.h"
#include "ui/widgets/keybutton.h"

#include "core/settingsfile.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace vextrel;
using namespace vextrel::test;

namespace {

enum class Target { Key, Lock };

// One definition to put into the tables before the window draws them.
struct CaptionCase
{
    Target target;
    int position;
    QString name; // code name, looked up in the shipped tables
    int attr;
    bool isString;
};

} // namespace

Q_DECLARE_METATYPE(CaptionCase)
Q_DECLARE_METATYPE(QList<CaptionCase>)
Q_DECLARE_METATYPE(vextrel::test::ScriptedAnswer)

class TestForm7 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void layoutFollowsTheTwipsGeometry();
    void menuBarListsTheCommandsAndPopupsStayOut();
    void statusLineNamesTheBackend();

    void captionsAtStart_data();
    void captionsAtStart();
    void captionsAfterReadFile_data();
    void captionsAfterReadFile();
    void keyTooltipsAreNumbers();
    void namedFileReadsAsReadFile_data();
    void namedFileReadsAsReadFile();

    void shrunkCaptionsShareOneSize_data();
    void shrunkCaptionsShareOneSize();
    void captionSizesFollowRefreshkb();
    void captionSetDirectlyIsFittedBeforePainting();
    void keyLockCaptionIsInset();

    void clickSelectsAndClearsSaved_data();
    void clickSelectsAndClearsSaved();

    void toolbarLabelBoldOnHover();
    void toolbarPicturesRunTheirCommands_data();
    void toolbarPicturesRunTheirCommands();
    void toolbarPicturesFollowTheirActions_data();
    void toolbarPicturesFollowTheirActions();

    void windowIconIsTheProgramsOwn();
    void toolbarPicturesAreTheStylesOwn_data();
    void toolbarPicturesAreTheStylesOwn();

    void closingAsks_data();
    void closingAsks();
    void noQuestionRightAfterWrite();
    void clickAfterWriteAsksAgain_data();
    void clickAfterWriteAsksAgain();

    void keyDelayMenuOpensModalDialog();

private:
    void apply(KeyTables &tables, const CaptionCase &change);
    QString captionOf(Form7 &window, const CaptionCase &change);

    std::unique_ptr<LoadedTables> m_shipped;
};

void TestForm7::initTestCase()
{
    // Without this, closing a shown Form7 in one test could make the application quit while later
    // tests still need it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The shipped tables are loaded once; tests that change them first copy them into a local
    // KeyTables, or edit only the rig's own tables.
    m_shipped = loadShippedTables();
    // Any load failure stops the whole run here, with the status's description as the message,
    // since every test builds its window from these tables.
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

// Writes one CaptionCase into a table copy: looks up the code by its name, then sets the code, the
// attribute and the string flag of the chosen slot.
void TestForm7::apply(KeyTables &tables, const CaptionCase &change)
{
    // A negative index means the name is not in the tables; QVERIFY2 then fails the test and
    // returns from apply before any slot is touched.
    const int code = FindCodeIndex(tables, change.name.toStdString());
    QVERIFY2(code >= 0, qPrintable(change.name));
    // Tables are indexed by position from 1, the same numbers Command2 and Cmd3 take, so position
    // 40 edits KeyTable[40].
    KeyDef &def = change.target == Target::Key ? tables.KeyTable[change.position]
                                               : tables.LockTable[change.position];
    // The table fields are 16-bit, so the index and the attribute are narrowed here.
    def.CodeIndex = static_cast<std::int16_t>(code);
    def.AttrIndex = static_cast<std::int16_t>(change.attr);
    def.IsString = change.isString;
    // A string key gets its code list cleared first, so no earlier codes remain, and the looked-up
    // code is written at index 1.
    if (change.isString) {
        def.Codes.fill(0);
        def.Codes[1] = static_cast<std::int16_t>(code);
    }
}

// Reads the caption of the button that a CaptionCase targets, from Command2 for keys or Cmd3 for
// locks.
QString TestForm7::captionOf(Form7 &window, const CaptionCase &change)
{
    KeyButton *button = change.target == Target::Key ? window.Command2(change.position)
                                                     : window.Cmd3(change.position);
    // A missing button yields a text no row expects, so a bad position fails the comparison
    // instead of dereferencing null.
    return button ? button->text() : QStringLiteral("<no button>");
}

// Sizes in twips are divided by 15 to get pixels, e.g. 11910 / 15 = 794 and 8310 / 15 = 554.
void TestForm7::layoutFollowsTheTwipsGeometry()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    QCOMPARE(window.windowTitle(), QStringLiteral("VEXTREL  VER1.2"));
    QCOMPARE(window.objectName(), QStringLiteral("Form7"));
    // 11910 x 8310 twips of client area, and a fixed border.
    QCOMPARE(window.centralWidget()->size(), QSize(794, 554));
    // Equal minimum and maximum sizes make the window fixed-size, and it offers no minimize or
    // maximize button.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));

    auto *frame1 = window.findChild<QGroupBox *>("Frame1");
    auto *frame2 = window.findChild<QGroupBox *>("Frame2");
    QVERIFY(frame1 && frame2);
    // Frame1 at 48, 88 px is 720, 1320 twips; Frame2 sits above it at the right of the window.
    QCOMPARE(frame1->geometry(), QRect(48, 88, 697, 329));
    QCOMPARE(frame2->geometry(), QRect(392, 8, 353, 73));
    QCOMPARE(frame2->title(), QStringLiteral("KEY LOCK"));

    // Button n at x = 600 + 720 (c - 1), y = 360 + 720 (r - 1), 615 square.
    QCOMPARE(window.Command2(1)->geometry(), QRect(40, 24, 41, 41));
    // Key 14 starts the second row, so rows hold 13 keys: x = 600 twips = 40 px and y = 360 + 720
    // = 1080 twips = 72 px.
    QCOMPARE(window.Command2(14)->geometry(), QRect(40, 72, 41, 41));
    // Key 78 is column 13, row 6: x = 600 + 720 * 12 = 9240 twips = 616 px and y = 360 + 720 * 5 =
    // 3960 twips = 264 px; 13 * 6 gives the 78 keys.
    QCOMPARE(window.Command2(78)->geometry(), QRect(616, 264, 41, 41));
    QCOMPARE(window.Command2(27)->objectName(), QStringLiteral("Command2_27"));
    QCOMPARE(window.Command2(27)->parentWidget(), frame1);
    // The lock buttons are 49 px wide and 56 px apart: lock 6 at x = 16 + 5 * 56 = 296.
    QCOMPARE(window.Cmd3(1)->geometry(), QRect(16, 24, 49, 41));
    QCOMPARE(window.Cmd3(6)->geometry(), QRect(296, 24, 49, 41));
    QCOMPARE(window.Cmd3(6)->parentWidget(), frame2);
    // Positions outside 1..78 for keys and 1..6 for locks give null, not a button.
    QVERIFY(!window.Command2(0) && !window.Command2(79) && !window.Cmd3(7));
    QCOMPARE(window.Command2(5)->background(), QColor(Qt::white));

    auto *text1 = window.findChild<QLineEdit *>("Text1");
    QVERIFY(text1);
    QCOMPARE(text1->geometry(), QRect(96, 432, 633, 41));
    QVERIFY(text1->isReadOnly());
    auto *rtb2 = window.findChild<QTextEdit *>("rtb2");
    QVERIFY(rtb2);
    // rtb2 covers Text1's area but starts hidden, so only Text1 shows at first.
    QCOMPARE(rtb2->geometry(), QRect(16, 432, 761, 57));
    QVERIFY(rtb2->isHidden());

    auto *bar = window.findChild<QProgressBar *>("ProgressBar1");
    QVERIFY(bar);
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->geometry(), QRect(40, 32, 345, 41));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    // The bar covers every toolbar picture and label.
    for (const char *name : {"Img1", "Image1", "Image2", "Image3", "Image4", "img5", "Label1",
                             "Label2", "Label3", "Label4", "Label5", "Label6"}) {
        auto *widget = window.findChild<QWidget *>(name);
        QVERIFY2(widget, name);
        // Each toolbar widget must lie wholly inside the bar's rectangle.
        QVERIFY2(bar->geometry().contains(widget->geometry()), name);
    }
}

void TestForm7::menuBarListsTheCommandsAndPopupsStayOut()
{
    // With no recent files the File menu holds exactly the three items compared below.
    clearUserSettings(); // no recent files
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    QStringList bar;
    // The '&' mnemonic markers are removed so the titles compare as plain words.
    for (QAction *action : window.menuBar()->actions())
        bar << action->text().remove(QLatin1Char('&'));
    // The prescribed menu bar, with Edit (Undo, Redo) after File.
    QCOMPARE(bar, (QStringList {"File", "Edit", "KeyDelaytime", "TestKey", "ProgramAll", "Exit"}));
    auto *edit = window.findChild<QMenu *>("editMenu");
    QVERIFY(edit);
    QStringList editItems;
    for (QAction *action : edit->actions())
        editItems << action->objectName();
    QCOMPARE(editItems, (QStringList {"undo", "redo"}));
    QCOMPARE(window.findChild<QAction *>("undo")->shortcut(), QKeySequence(QKeySequence::Undo));
    QCOMPARE(window.findChild<QAction *>("redo")->shortcut(), QKeySequence(QKeySequence::Redo));

    auto *filef = window.findChild<QMenu *>("filef");
    QVERIFY(filef);
    QStringList file;
    for (QAction *action : filef->actions())
        file << action->objectName() + "=" + action->text();
    QCOMPARE(file, (QStringList {"readf=ReadFile", "writef=WriteFile", "PrintToFile=PrintToFile"}));

    // The grid's popup menus exist but never stand in the menu bar.
    const QList<QPair<QString, QStringList>> popups = {
        {"Kdefine", {"SingleKeydefine", "StringKeydefine"}},
        {"KeyLockDefine", {"KeyLockDefine"}},
        {"cp", {"CopySetting", "PasteSetting"}},
    };
    // Each popup must exist as a QMenu with exactly the listed item texts, yet its menu action
    // must not be on the bar.
    for (const auto &[name, items] : popups) {
        auto *menu = window.findChild<QMenu *>(name);
        QVERIFY2(menu, qPrintable(name));
        QVERIFY(!window.menuBar()->actions().contains(menu->menuAction()));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, items);
    }
    QCOMPARE(window.findChild<QAction *>("readf")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(window.findChild<QAction *>("writef")->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(window.findChild<QAction *>("PrintToFile")->shortcut(),
             QKeySequence(QKeySequence::Print));
}

// The status label must show the keyboard backend's own description word for word, and the rig's
// backend describes itself as emulated.
void TestForm7::statusLineNamesTheBackend()
{
    Rig rig(m_shipped->tables);
    auto *label = rig.window().findChild<QLabel *>("backendStatus");
    QVERIFY(label);
    QCOMPARE(label->text(), QString::fromStdString(rig.keyboard.describe()));
    QVERIFY(label->text().contains(QStringLiteral("Emulated")));
}

// caption is the raw button text and shown is what is drawn, so "&&" (an escaped ampersand in Qt's
// mnemonic syntax) is shown as a single "&".
void TestForm7::captionsAtStart_data()
{
    QTest::addColumn<CaptionCase>("change");
    QTest::addColumn<QString>("caption"); // the button text
    QTest::addColumn<QString>("shown"); // what the user sees

    QTest::newRow("shifted 7 is an ampersand")
        << CaptionCase {Target::Key, 5, "7", 2, false} << "&&"
        << "&";
    QTest::newRow("shifted a is A") << CaptionCase {Target::Key, 30, "a", 2, false} << "A"
                                    << "A";
    QTest::newRow("unshifted 7 stays") << CaptionCase {Target::Key, 5, "7", 0, false} << "7"
                                       << "7";
    // A key caption with a parenthesis is split before the parenthesis onto a second line, while
    // lock captions keep it on one line.
    QTest::newRow("1(End) on two lines")
        << CaptionCase {Target::Key, 66, "1(End)", 0, false} << "1\n(End)"
        << "1\n(End)";
    QTest::newRow("Enter(pad) split after Enter")
        << CaptionCase {Target::Key, 70, "Enter(pad)", 0, false} << "Enter\n(pad)"
        << "Enter\n(pad)";
    // A key flagged as a string shows "String" whatever its code or attribute; a lock flagged the
    // same way still shows its code name.
    QTest::newRow("string key shows String")
        << CaptionCase {Target::Key, 40, "F5", 0, true} << "String"
        << "String";
    QTest::newRow("shifted string is still String")
        << CaptionCase {Target::Key, 41, "7", 2, true} << "String"
        << "String";
    QTest::newRow("lock never splits")
        << CaptionCase {Target::Lock, 3, "1(End)", 0, false} << "1(End)"
        << "1(End)";
    QTest::newRow("lock shifted 7 is an ampersand")
        << CaptionCase {Target::Lock, 6, "7", 2, false} << "&&"
        << "&";
    QTest::newRow("lock is never String") << CaptionCase {Target::Lock, 1, "F9", 0, true} << "F9"
                                          << "F9";
}

// Each row builds a fresh rig from its own edited copy, so the caption checked is the one drawn
// when the window is built.
void TestForm7::captionsAtStart()
{
    QFETCH(CaptionCase, change);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    KeyTables tables = m_shipped->tables;
    apply(tables, change);
    Rig rig(tables);
    QCOMPARE(captionOf(rig.window(), change), caption);
    // shownText is read separately from text to check the mnemonic escaping of "&&".
    KeyButton *button = change.target == Target::Key ? rig.window().Command2(change.position)
                                                     : rig.window().Cmd3(change.position);
    QCOMPARE(button->shownText(), shown);
}

// The same rows are reused, now arriving through ReadFile instead of at start.
void TestForm7::captionsAfterReadFile_data()
{
    captionsAtStart_data();
}

void TestForm7::captionsAfterReadFile()
{
    QFETCH(CaptionCase, change);
    QFETCH(QString, caption);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A settings file that holds the change, written from a copy.
    KeyTables changed = m_shipped->tables;
    // The change is applied to a copy, so the rig below starts from the unchanged shipped tables.
    apply(changed, change);
    const QString path = dir.filePath("changed.txt");
    QVERIFY(WriteSettingsFile(changed, path.toStdString()));

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    // The caption must differ before reading, else the check after reading could pass without the
    // read changing anything.
    const QString before = captionOf(window, change);
    QVERIFY(before != caption);
    // The scripted file dialog answers with this path.
    rig.dialogs.fileNames = {path};
    QCOMPARE(window.readFile(), Form7::FileOutcome::Done);
    QCOMPARE(captionOf(window, change), caption);
    // A good read shows no message box.
    QCOMPARE(rig.dialogs.messageBoxCount(), 0);
    QVERIFY(!window.SettingsSaved()); // reading leaves the saved flag alone
}

// Three inputs for the same comparison: a real settings file, no file at all, and a file with
// other text.
void TestForm7::namedFileReadsAsReadFile_data()
{
    QTest::addColumn<QString>("content"); // empty: no file at all
    QTest::addColumn<bool>("reads");
    QTest::newRow("settings file") << "changed" << true;
    QTest::newRow("no such file") << "" << false;
    QTest::newRow("not a settings file") << "not settings\n" << false;
}

// The command line's FILE: the window reads it as ReadFile reads the file the
// dialog names; tables, captions, the saved state, the file dialog's next
// start name and the messages come out the same, and a file that does not
// read leaves the default settings.
void TestForm7::namedFileReadsAsReadFile()
{
    QFETCH(QString, content);
    QFETCH(bool, reads);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("named.txt");
    KeyTables changed = m_shipped->tables;
    apply(changed, {Target::Key, 5, QStringLiteral("F5"), 0, false});
    // The edit must really change the key table, or the read case could not tell the file's tables
    // from the defaults.
    QVERIFY(!(changed.KeyTable == m_shipped->tables.KeyTable));
    // "changed" writes the edited tables, any other non-empty text is written raw, and an empty
    // string leaves no file.
    if (content == QLatin1String("changed")) {
        QVERIFY(WriteSettingsFile(changed, path.toStdString()));
    } else if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toLatin1());
    }

    // Two rigs from the same tables: one reads through the scripted file dialog and one reads the
    // path directly, so their results can be compared field by field.
    Rig viaDialog(m_shipped->tables);
    viaDialog.dialogs.fileNames = {path};
    const auto dialogOutcome = viaDialog.window().readFile();
    Rig named(m_shipped->tables);
    const auto namedOutcome = named.window().readFileAt(path);

    // Only the real settings file reads as Done; the missing file and the foreign text both give
    // Failed.
    QCOMPARE(namedOutcome, reads ? Form7::FileOutcome::Done : Form7::FileOutcome::Failed);
    QCOMPARE(namedOutcome, dialogOutcome);
    const KeyTables &expected = reads ? changed : m_shipped->tables;
    QVERIFY(named.tables.KeyTable == expected.KeyTable);
    QVERIFY(named.tables.LockTable == expected.LockTable);
    QCOMPARE(named.window().Command2(5)->text(), viaDialog.window().Command2(5)->text());
    QCOMPARE(named.window().SettingsSaved(), viaDialog.window().SettingsSaved());
    // The next file dialog's start name becomes the path even when the read fails.
    QCOMPARE(named.window().lastFileName(), path);
    // A failed read shows one message, and it must match the dialog route in kind and text.
    QCOMPARE(named.dialogs.messageBoxCount(), reads ? 0 : 1);
    QCOMPARE(named.dialogs.messageBoxCount(), viaDialog.dialogs.messageBoxCount());
    if (!reads) {
        const auto &said = named.dialogs.calls.back();
        QCOMPARE(said.kind, viaDialog.dialogs.calls.back().kind);
        QCOMPARE(said.text, viaDialog.dialogs.calls.back().text);
    }
}

// Key buttons carry their position as tooltip, from "1" to "78"; lock buttons have none.
void TestForm7::keyTooltipsAreNumbers()
{
    Rig rig(m_shipped->tables);
    for (int n = 1; n <= KeyCount; ++n)
        QCOMPARE(rig.window().Command2(n)->toolTip(), QString::number(n));
    for (int i = 1; i <= LockCount; ++i)
        QVERIFY(rig.window().Cmd3(i)->toolTip().isEmpty());
}

namespace {

// The caption sizes of the 78 key buttons or the 6 key-lock buttons.
QList<qreal> captionSizes(Form7 &window, Target target)
{
    // Index n - 1 holds the size of position n.
    QList<qreal> sizes;
    if (target == Target::Key) {
        for (int n = 1; n <= KeyCount; ++n)
            sizes << window.Command2(n)->captionPointSize();
    } else {
        for (int i = 1; i <= LockCount; ++i)
            sizes << window.Cmd3(i)->captionPointSize();
    }
    return sizes;
}

// The one reduced size of a group, 0 when nothing is reduced; -1 when the
// group shows more than the normal size and one reduced size.
qreal sharedReducedSize(const QList<qreal> &sizes, qreal normal)
{
    // E.g. normal 9 with sizes {9, 7, 7} gives 7; {9, 7, 6} or any 10 gives -1; all 9 gives 0.
    qreal shared = 0;
    for (const qreal size : sizes) {
        if (size == normal)
            continue;
        // A size above normal, or a second distinct reduced size, means the group does not share
        // one size.
        if (size > normal || (shared > 0 && size != shared))
            return -1;
        shared = size;
    }
    return shared;
}

} // namespace

// Each row lists the positions whose captions must shrink and the positions that must keep the
// normal size; positions in neither list are not checked.
void TestForm7::shrunkCaptionsShareOneSize_data()
{
    QTest::addColumn<QList<CaptionCase>>("changes");
    QTest::addColumn<QList<int>>("shrunkKeys"); // captions far too long for the normal size
    QTest::addColumn<QList<int>>("normalKeys");
    QTest::addColumn<QList<int>>("shrunkLocks");
    QTest::addColumn<QList<int>>("normalLocks");

    // Long names picked to be far too wide for a button at the normal size.
    const QString pageDown = QStringLiteral("PAGE DOWN key ( not numeric part )");
    const QString endKey = QStringLiteral("END  key   ( not numeric part )");
    const QString pageUp = QStringLiteral("PAGE UP key   ( not numeric part )");
    const QString function = QStringLiteral("Win95 Function");

    // The shipped grid: short names at the normal size; whatever the
    // bottom row's two-line captions need, they need it together.
    QTest::newRow("shipped") << QList<CaptionCase> {} << QList<int> {} << QList<int> {1, 14, 30}
                             << QList<int> {} << QList<int> {1, 2, 3, 4, 5, 6};
    // Three long names in the grid must shrink keys 40 to 42 together, while the lock group stays
    // at normal.
    QTest::newRow("long names in the grid")
        << QList<CaptionCase> {{Target::Key, 40, pageDown, 0, false},
                               {Target::Key, 41, endKey, 0, false},
                               {Target::Key, 42, function, 0, false}}
        << QList<int> {40, 41, 42} << QList<int> {1, 14, 30} << QList<int> {}
        << QList<int> {1, 2, 3, 4, 5, 6};
    // Long names in locks 1 and 2 shrink only those, and the grid keeps its shipped sizes.
    QTest::newRow("long names in the key lock")
        << QList<CaptionCase> {{Target::Lock, 1, pageUp, 0, false},
                               {Target::Lock, 2, function, 0, false}}
        << QList<int> {} << QList<int> {1, 14, 30} << QList<int> {1, 2} << QList<int> {3, 4, 5, 6};
}

void TestForm7::shrunkCaptionsShareOneSize()
{
    QFETCH(QList<CaptionCase>, changes);
    QFETCH(QList<int>, shrunkKeys);
    QFETCH(QList<int>, normalKeys);
    QFETCH(QList<int>, shrunkLocks);
    QFETCH(QList<int>, normalLocks);

    KeyTables tables = m_shipped->tables;
    for (const CaptionCase &change : changes)
        apply(tables, change);
    // The window under test is built from the edited tables, and a second rig from the shipped
    // tables gives the baseline sizes.
    Rig rig(tables);
    Form7 &window = rig.window();
    Rig shippedRig(m_shipped->tables);
    const QList<qreal> shippedKeys = captionSizes(shippedRig.window(), Target::Key);

    // Each group is checked against its own normal size, taken from its first button.
    for (const Target target : {Target::Key, Target::Lock}) {
        KeyButton *first = target == Target::Key ? window.Command2(1) : window.Cmd3(1);
        const qreal normal = first->normalPointSize();
        QVERIFY(normal > 0);
        const QList<qreal> sizes = captionSizes(window, target);
        const qreal shared = sharedReducedSize(sizes, normal);
        // A -1 from sharedReducedSize means two reduced sizes, or one above normal, in the same
        // group.
        QVERIFY2(shared >= 0, "more than one reduced caption size in a group");
        const QList<int> &shrunk = target == Target::Key ? shrunkKeys : shrunkLocks;
        const QList<int> &kept = target == Target::Key ? normalKeys : normalLocks;
        for (const int position : shrunk)
            QVERIFY2(sizes[position - 1] < normal, qPrintable(QString::number(position)));
        for (const int position : kept)
            QCOMPARE(sizes[position - 1], normal);
    }

    const qreal normal = window.Command2(1)->normalPointSize();
    const qreal shippedShared = sharedReducedSize(shippedKeys, normal);
    const QList<qreal> keys = captionSizes(window, Target::Key);
    // Without grid changes the grid must match the shipped sizes exactly; with them, it is
    // compared to the shipped reduced size only when the shipped grid had one.
    if (shrunkKeys.isEmpty()) {
        // The key lock's captions leave the grid's sizes alone.
        QCOMPARE(keys, shippedKeys);
    } else if (shippedShared > 0) {
        // A harder caption takes every reduced caption of the grid down
        // with it, the shipped bottom row's too.
        QVERIFY(keys[40 - 1] < shippedShared);
        // Every key that was reduced in the shipped grid must now share key 40's smaller size.
        for (int n = 1; n <= KeyCount; ++n) {
            if (shippedKeys[n - 1] < normal)
                QCOMPARE(keys[n - 1], keys[40 - 1]);
        }
    }
}

void TestForm7::captionSizesFollowRefreshkb()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    // The shipped sizes are taken before any edit, so the last step can check that Refreshkb
    // restores them.
    const qreal normal = window.Command2(1)->normalPointSize();
    const QList<qreal> shipped = captionSizes(window, Target::Key);

    // Long names at three keys: the reduced size follows the hardest.
    for (const CaptionCase &change :
         {CaptionCase {Target::Key, 5, "PAGE DOWN key ( not numeric part )", 0, false},
          CaptionCase {Target::Key, 6, "Win95 Function", 0, false},
          CaptionCase {Target::Lock, 6, "Win95 Function", 0, false}})
        apply(rig.tables, change);
    // The rig's tables were edited in place, and Refreshkb recomputes the captions from them.
    window.Refreshkb();
    const QList<qreal> longNames = captionSizes(window, Target::Key);
    // Index 4 is key 5 and index 5 is key 6; the shorter name must take the longer one's reduced
    // size.
    QVERIFY(longNames[4] < normal);
    QCOMPARE(longNames[5], longNames[4]);
    QVERIFY(sharedReducedSize(longNames, normal) > 0);
    // The lock change shrinks Cmd3(6) inside its own group.
    QVERIFY(window.Cmd3(6)->captionPointSize() < normal);

    // Every key and lock short again: everything back at the normal size.
    const int f1 = FindCodeIndex(rig.tables, "F1");
    for (int n = 1; n <= KeyCount; ++n) {
        rig.tables.KeyTable[n].CodeIndex = static_cast<std::int16_t>(f1);
        // The string flag is cleared too, else a key would still show "String".
        rig.tables.KeyTable[n].IsString = false;
    }
    for (int i = 1; i <= LockCount; ++i)
        rig.tables.LockTable[i].CodeIndex = static_cast<std::int16_t>(f1);
    window.Refreshkb();
    QCOMPARE(sharedReducedSize(captionSizes(window, Target::Key), normal), 0.0);
    QCOMPARE(sharedReducedSize(captionSizes(window, Target::Lock), normal), 0.0);

    // Putting the shipped tables back must bring back the exact shipped sizes, so no reduction
    // lingers after a refresh.
    rig.tables = m_shipped->tables;
    window.Refreshkb();
    QCOMPARE(captionSizes(window, Target::Key), shipped);
}

// The editors write a caption straight into a button; it is fitted with its
// group before it is shown.
void TestForm7::captionSetDirectlyIsFittedBeforePainting()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    // The window is shown and exposed so that grab below paints real buttons.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    KeyButton *key = window.Command2(1);
    const qreal normal = key->normalPointSize();
    QCOMPARE(key->captionPointSize(), normal);

    key->setText(QStringLiteral("PAGE DOWN key ( not numeric part )"));
    // Grabbing the frame forces a paint, which is where a caption set by setText gets fitted.
    window.findChild<QGroupBox *>("Frame1")->grab(); // paints every key
    QVERIFY(key->captionPointSize() < normal);
    const QList<qreal> sizes = captionSizes(window, Target::Key);
    // The group's one reduced size must be this key's size, so the rest of the grid followed it.
    QCOMPARE(sharedReducedSize(sizes, normal), key->captionPointSize());

    // A short caption again brings the key back to the normal size at the next paint.
    key->setText(QStringLiteral("ESC"));
    window.findChild<QGroupBox *>("Frame1")->grab();
    QCOMPARE(key->captionPointSize(), normal);
}

void TestForm7::keyLockCaptionIsInset()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *frame2 = window.findChild<QGroupBox *>("Frame2");
    QVERIFY(frame2);
    // The option is filled the way a group box describes itself, so the style returns the same
    // label rectangle that is painted.
    QStyleOptionGroupBox option;
    option.initFrom(frame2);
    option.text = frame2->title();
    option.textAlignment = frame2->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = frame2->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                        QStyle::SC_GroupBoxLabel, frame2);
    // The style's left layout margin is the least inset the title must keep.
    const int margin = frame2->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, &option, frame2);
    QVERIFY(margin > 0);
    QVERIFY2(title.left() >= margin, qPrintable(QString::number(title.left())));
    QVERIFY(frame2->rect().contains(title));
    // The buttons in the frame keep the application's style.
    QCOMPARE(window.Cmd3(1)->style(), QApplication::style());
}

void TestForm7::clickSelectsAndClearsSaved_data()
{
    QTest::addColumn<bool>("lock");
    QTest::addColumn<int>("position");
    QTest::newRow("key 27") << false << 27;
    QTest::newRow("key 78") << false << 78;
    QTest::newRow("lock 3") << true << 3;
}

void TestForm7::clickSelectsAndClearsSaved()
{
    QFETCH(bool, lock);
    QFETCH(int, position);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    // The saved flag is set first, so its clearing by the click can be seen.
    window.setSettingsSaved(true);
    KeyButton *button = lock ? window.Cmd3(position) : window.Command2(position);
    // The scripted popup returns an empty choice, which dismisses it.
    rig.dialogs.popupChoices = {QString()}; // the popup is dismissed
    QTest::mouseClick(button, Qt::LeftButton);
    // The click makes the pressed position current and records whether it is a lock.
    QCOMPARE(window.CurrentKey(), position);
    QCOMPARE(window.currentIsLock(), lock);
    QVERIFY(!window.SettingsSaved());
    // The press opened the position's popup and nothing else.
    QCOMPARE(rig.dialogs.calls.size(), 1);
    QCOMPARE(rig.dialogs.calls[0].kind, DialogCall::Popup);
    // Locks open the KeyLockDefine popup, keys the Kdefine popup.
    QCOMPARE(rig.dialogs.calls[0].title,
             lock ? QStringLiteral("KeyLockDefine") : QStringLiteral("Kdefine"));
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestForm7::toolbarLabelBoldOnHover()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Collects the texts of the labels Label1 to Label6 whose font is bold.
    auto boldLabels = [&window] {
        QStringList bold;
        for (int k = 1; k <= 6; ++k) {
            auto *label = window.findChild<QLabel *>(QStringLiteral("Label%1").arg(k));
            if (label->font().bold())
                bold << label->text();
        }
        return bold;
    };
    QCOMPARE(boldLabels(), QStringList {}); // regular weight at first

    // Hovering a picture bolds its own label only: Img1 gives "Open File", img5 gives "Exit".
    QTest::mouseMove(window.findChild<QWidget *>("Img1"));
    QCOMPARE(boldLabels(), QStringList {"Open File"});
    QTest::mouseMove(window.findChild<QWidget *>("img5"));
    QCOMPARE(boldLabels(), QStringList {"Exit"});
    // Leaving the strip does not reset it.
    QTest::mouseMove(window.Command2(40));
    QCOMPARE(boldLabels(), QStringList {"Exit"});
}

// The dialog kind is stored as an int so it fits a QTest data column.
void TestForm7::toolbarPicturesRunTheirCommands_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<int>("expectedKind"); // the first dialog the command shows
    QTest::newRow("Open File") << "Img1"
                               << "Read Setting From File" << int(DialogCall::OpenFile);
    QTest::newRow("Save File") << "Image1"
                               << "Write Setting To File" << int(DialogCall::SaveFile);
    // Printing to a file starts with a save-file dialog, like writing.
    QTest::newRow("Print File") << "Image2"
                                << "Print Setting To File" << int(DialogCall::SaveFile);
    QTest::newRow("Program") << "Image3"
                             << "Program All" << int(DialogCall::Information);
    // Exit starts with a question.
    QTest::newRow("Exit") << "img5"
                          << "Exit" << int(DialogCall::Question);
}

void TestForm7::toolbarPicturesRunTheirCommands()
{
    QFETCH(QString, picture);
    QFETCH(QString, tooltip);
    QFETCH(int, expectedKind);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *widget = window.findChild<QWidget *>(picture);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), tooltip);
    QCOMPARE(widget->cursor().shape(), Qt::PointingHandCursor);
    // A cancelled file dialog and a No answer are queued so whichever command runs ends without
    // writing a file.
    rig.dialogs.fileNames = {QString()}; // cancel any file dialog
    rig.dialogs.answers = {QMessageBox::No};
    QTest::mouseClick(widget, Qt::LeftButton);
    QVERIFY(!rig.dialogs.calls.isEmpty());
    // Only the first dialog's kind is checked, which is enough to tell the commands apart.
    QCOMPARE(int(rig.dialogs.calls.first().kind), expectedKind);
}

void TestForm7::toolbarPicturesFollowTheirActions_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("action");
    QTest::newRow("Open File") << "Img1"
                               << "readf";
    QTest::newRow("Save File") << "Image1"
                               << "writef";
    QTest::newRow("Print File") << "Image2"
                                << "PrintToFile";
    QTest::newRow("Program") << "Image3"
                             << "ProgramAll";
    QTest::newRow("Test Key") << "Image4"
                              << "TestKey";
    // The Exit picture follows the exitme action.
    QTest::newRow("Exit") << "img5"
                          << "exitme";
}

// A picture triggers the menu's action, and only while the action is enabled:
// turning the action off is all it takes to turn the picture off.
void TestForm7::toolbarPicturesFollowTheirActions()
{
    QFETCH(QString, picture);
    QFETCH(QString, action);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *widget = window.findChild<QLabel *>(picture);
    auto *command = window.findChild<QAction *>(action);
    QVERIFY(widget && command);
    // Nothing runs: the spy only counts, the command's own handler is cut off.
    QObject::disconnect(command, &QAction::triggered, &window, nullptr);
    QSignalSpy triggered(command, &QAction::triggered);
    // The enabled picture is captured, to be compared with the disabled look and again after
    // re-enabling.
    const QImage enabledLook = widget->pixmap().toImage();

    // A disabled action must ignore the click and change the picture.
    command->setEnabled(false);
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(triggered.count(), 0);
    QVERIFY(widget->pixmap().toImage() != enabledLook);

    command->setEnabled(true);
    // Re-enabling restores the exact enabled picture.
    QCOMPARE(widget->pixmap().toImage(), enabledLook);
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
    // No dialog appears, which confirms the command's handler was cut off.
    QCOMPARE(rig.dialogs.calls.size(), 0);
}

// Each row scripts the answers in order: the closing question first, then the overwrite question
// when the file exists.
void TestForm7::closingAsks_data()
{
    QTest::addColumn<QList<ScriptedAnswer>>("answers");
    QTest::addColumn<QString>("fileName"); // "" cancels the dialog; "-" no dialog expected
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("errors");

    using A = QList<ScriptedAnswer>;
    const ScriptedAnswer yes = QMessageBox::Yes;
    const ScriptedAnswer no = QMessageBox::No;
    const ScriptedAnswer cancel = QMessageBox::Cancel;
    // escape and closeBox stand for dismissing a question by Esc or by its window close box, not
    // for any of its buttons.
    const ScriptedAnswer esc = ScriptedAnswer::escape();
    const ScriptedAnswer closeBox = ScriptedAnswer::closeBox();
    QTest::newRow("No closes without saving") << A {no} << "-" << false << true << false << 0;
    QTest::newRow("Yes saves then closes") << A {yes} << "new.txt" << false << true << true << 0;
    // Only a file written lets the window go: the edits are not lost to a
    // change of mind in the file dialog.
    QTest::newRow("Yes then cancelled dialog keeps the window")
        << A {yes} << "" << false << false << false << 0;
    QTest::newRow("Yes, overwrite Yes, closes")
        << A {yes, yes} << "old.txt" << true << true << true << 0;
    QTest::newRow("Yes, overwrite declined keeps the window")
        << A {yes, no} << "old.txt" << true << false << false << 0;
    QTest::newRow("Yes, overwrite cancelled keeps the window")
        << A {yes, cancel} << "old.txt" << true << false << false << 0;
    QTest::newRow("Yes, Esc on overwrite is Cancel and keeps the window")
        << A {yes, esc} << "old.txt" << true << false << false << 0;
    // A folder that does not exist inside the temporary folder makes the write fail, with one
    // error shown.
    QTest::newRow("Yes, failed write keeps the window")
        << A {yes} << "no-such-folder/new.txt" << false << false << false << 1;
    // Dismissing the question is not a No: nothing is written and nothing is lost.
    QTest::newRow("Esc keeps the window") << A {esc} << "-" << false << false << false << 0;
    QTest::newRow("close box keeps the window")
        << A {closeBox} << "-" << false << false << false << 0;
}

void TestForm7::closingAsks()
{
    QFETCH(QList<ScriptedAnswer>, answers);
    QFETCH(QString, fileName);
    QFETCH(bool, fileExists);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    QFETCH(int, errors);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "" and "-" pass through unchanged; any other name is placed inside the temporary folder.
    const QString path = fileName.isEmpty() || fileName == "-" ? fileName : dir.filePath(fileName);
    // Old bytes are written first so a declined overwrite can be seen to leave the file unchanged.
    const QByteArray oldBytes("an older file\r\n");
    if (fileExists)
        QVERIFY(writeFileBytes(path, oldBytes));

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    rig.dialogs.answers = answers;
    // A file name is queued only for rows where a file dialog is expected.
    if (fileName != "-")
        rig.dialogs.fileNames = {path};

    // close returns whether the close was accepted, which must match both the row and the
    // visibility.
    QCOMPARE(window.close(), closed);
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(rig.dialogs.unexpected(), 0);
    // Every scripted answer must have been used, so no expected question was skipped.
    QVERIFY(rig.dialogs.answers.isEmpty());
    const DialogCall first = rig.dialogs.calls.first();
    QCOMPARE(first.kind, DialogCall::Question);
    QCOMPARE(first.title, QStringLiteral("VEXTREL  VER1.2"));
    QCOMPARE(first.text, QStringLiteral("Want to save setting to file?"));
    QCOMPARE(first.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(first.defaultButton, QMessageBox::Yes);
    // Esc on the closing question dismisses it rather than picking one of its buttons.
    QCOMPARE(first.escapeButton, UserDialogs::EscapeDismisses);
    const QList<DialogCall> questions = rig.dialogs.callsOf(DialogCall::Question);
    if (questions.size() > 1) { // the overwrite question: Esc is its Cancel
        QCOMPARE(questions[1].escapeButton, QMessageBox::Cancel);
        QCOMPARE(questions[1].defaultButton, QMessageBox::Yes);
    }
    // "-" rows must not open a file dialog at all; every other row opens exactly one.
    QCOMPARE(rig.dialogs.count(DialogCall::SaveFile), fileName == "-" ? 0 : 1);
    QCOMPARE(rig.dialogs.count(DialogCall::Error), errors);
    QCOMPARE(window.SettingsSaved(), written);
    // A written file must hold exactly the formatted tables; an existing file not written must
    // keep its old bytes.
    if (!path.isEmpty() && path != "-") {
        const QByteArray now = readFileBytes(path);
        if (written)
            QCOMPARE(now, QByteArray::fromStdString(formatSettings(rig.tables)));
        else if (fileExists)
            QCOMPARE(now, oldBytes); // untouched
    }
    // A window left open must still close on an explicit No, and without any unexpected dialog.
    if (!closed) { // still usable: an explicit No then ends it
        rig.dialogs.answers = {QMessageBox::No};
        QVERIFY(window.close());
        QCOMPARE(rig.dialogs.unexpected(), 0);
    }
}

// Right after a successful write the saved flag is set, so closing must ask nothing.
void TestForm7::noQuestionRightAfterWrite()
{
    QTemporaryDir dir;
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    rig.dialogs.fileNames = {dir.filePath("saved.txt")};
    QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);
    QVERIFY(window.SettingsSaved());
    const auto before = rig.dialogs.calls.size();
    QVERIFY(window.close());
    // The call count is unchanged by close, so no question was shown.
    QCOMPARE(rig.dialogs.calls.size(), before); // nothing asked
}

// The same key and lock positions as the click test.
void TestForm7::clickAfterWriteAsksAgain_data()
{
    clickSelectsAndClearsSaved_data();
}

void TestForm7::clickAfterWriteAsksAgain()
{
    QFETCH(bool, lock);
    QFETCH(int, position);
    QTemporaryDir dir;
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    rig.dialogs.fileNames = {dir.filePath("saved.txt")};
    // The write sets the saved flag, and the click below must clear it again.
    QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);
    rig.dialogs.popupChoices = {QString()};
    QTest::mouseClick(lock ? window.Cmd3(position) : window.Command2(position), Qt::LeftButton);
    rig.dialogs.answers = {QMessageBox::No};
    QVERIFY(window.close());
    // Exactly one question, the closing one, appears; the click's popup is not a question.
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Question),
             QStringList {"Want to save setting to file?"});
}

// The window, and the editors and dialogs it parents, show the picture of the
// desktop entry's icon, compiled into the program at every size rendered.
void TestForm7::windowIconIsTheProgramsOwn()
{
    const QIcon own = programIcon();
    // Five sizes are present, one for each side listed below, and each pixmap comes out square at
    // its size.
    QCOMPARE(own.availableSizes().size(), 5);
    for (const int size : {16, 24, 32, 48, 64}) {
        const QImage picture = own.pixmap(size).toImage();
        QVERIFY2(!picture.isNull(), qPrintable(QString::number(size)));
        QCOMPARE(picture.size(), QSize(size, size));
    }
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.windowIcon().pixmap(32).toImage(), own.pixmap(32).toImage());
    // The icon must differ from the style's computer icon, so it is not a style fallback.
    QVERIFY(window.windowIcon().pixmap(32).toImage()
            != window.style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32).toImage());
    // A dialog-flagged child that sets no icon of its own must show the same picture.
    QWidget child(&window, Qt::Dialog);
    QCOMPARE(child.windowIcon().pixmap(32).toImage(), own.pixmap(32).toImage());
}

// Each toolbar picture is paired with the standard style picture it must match.
void TestForm7::toolbarPicturesAreTheStylesOwn_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("standard");
    QTest::newRow("Open File") << "Img1" << int(QStyle::SP_DialogOpenButton);
    QTest::newRow("Save File") << "Image1" << int(QStyle::SP_DialogSaveButton);
    QTest::newRow("Print File") << "Image2" << int(QStyle::SP_FileDialogDetailedView);
    QTest::newRow("Program") << "Image3" << int(QStyle::SP_MediaPlay);
    QTest::newRow("Test Key") << "Image4" << int(QStyle::SP_ComputerIcon);
    QTest::newRow("Exit") << "img5" << int(QStyle::SP_DialogCloseButton);
}

// The pictures are those the style draws where the desktop has no icon theme
// (as under the offscreen platform the README's pictures are taken with),
// pixel for pixel, enabled and disabled, though read without the style.
void TestForm7::toolbarPicturesAreTheStylesOwn()
{
    QFETCH(QString, picture);
    QFETCH(int, standard);
    // The comparison only holds with no icon theme set, so the test checks that first.
    QVERIFY(QIcon::themeName().isEmpty());
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *widget = window.findChild<QLabel *>(picture);
    QVERIFY(widget);
    const QIcon style = window.style()->standardIcon(QStyle::StandardPixmap(standard));
    // The picture is one pixel smaller than the label's shorter side; e.g. a label 33 wide and 41
    // tall asks for 32 x 32.
    const int side = qMin(widget->width(), widget->height()) - 1;
    // The device pixel ratio is passed so the expected pixmap has the same pixel size as the
    // label's.
    const QPixmap expected = style.pixmap(QSize(side, side), widget->devicePixelRatioF());
    QCOMPARE(widget->pixmap().toImage(), expected.toImage());
}

void TestForm7::keyDelayMenuOpensModalDialog()
{
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    QString seen;
    // trigger blocks while the modal dialog runs its event loop, so this zero-delay timer fires
    // inside that loop and can see and close it.
    QTimer::singleShot(0, &window, [&seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal) {
            seen = modal->objectName();
            modal->close();
        }
    });
    // If no modal dialog opened, the timer would fire only after trigger returned, and seen would
    // stay empty.
    window.findChild<QAction *>("KeyDelaytime")->trigger();
    QCOMPARE(seen, QStringLiteral("keydelay"));
    QVERIFY(rig.trace.lines.empty()); // closed by its close box: nothing sent
}

// QTEST_MAIN creates the QApplication and runs every private slot in declaration order.
QTEST_MAIN(TestForm7)
#include "tst_form7.moc"
