// ReadFile, WriteFile and PrintToFile of the main window.
#include "testsupport/uifixture.h"
#include "ui/main/form7.h"
#include "ui/widgets/keybutton.h"

#include "core/report.h"
#include "core/settingsfile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vextrel;
using namespace vextrel::test;

namespace {

// Which saving command a data row drives: each row of the write and print tests calls writeFile()
// or printToFile() by it, while cancelledDialogDoesNothing uses a plain int so that it can also
// cover readFile().
enum class Command { Write, Print };

// Lists the grid's captions, the KeyCount key buttons and then the LockCount lock buttons, both
// counted from 1. Comparing one list taken before a command with one taken after shows whether the
// command changed any definition the grid displays.
QStringList gridCaptions(Form7 &window)
{
    QStringList captions;
    for (int n = 1; n <= KeyCount; ++n)
        captions << window.Command2(n)->text();
    for (int i = 1; i <= LockCount; ++i)
        captions << window.Cmd3(i)->text();
    return captions;
}

} // namespace

// Registers Command with the meta-type system, so QTest::addColumn<Command> and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(Command)

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    // Turns quitting on the last closed window off, so a test that closes a window does not end
    // the application. It loads the shipped tables once, and each test builds its own Rig over
    // them; if loading fails, QVERIFY2 stops with the status's description.
    void initTestCase();

    void overwriteQuestion_data();
    void overwriteQuestion();
    void newFileIsWrittenWithoutQuestion_data();
    void newFileIsWrittenWithoutQuestion();
    void cancelledDialogDoesNothing_data();
    void cancelledDialogDoesNothing();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void savingOntoAPipeNobodyReadsFailsAtOnce();

    void readFileLoadsAndKeepsSavedFlag();
    void readBrokenFile_data();
    void readBrokenFile();

    void dialogStartsWithLastName();
    void reportThatCannotBeShownIsSaid();

private:
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestFileCommands::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

// Six rows, one for each command and answer. Only Yes writes the file; No and Cancel must both
// leave it as it was.
void TestFileCommands::overwriteQuestion_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("written");

    QTest::newRow("WriteFile, Yes") << Command::Write << QMessageBox::Yes << true;
    QTest::newRow("WriteFile, No") << Command::Write << QMessageBox::No << false;
    QTest::newRow("WriteFile, Cancel") << Command::Write << QMessageBox::Cancel << false;
    QTest::newRow("PrintToFile, Yes") << Command::Print << QMessageBox::Yes << true;
    QTest::newRow("PrintToFile, No") << Command::Print << QMessageBox::No << false;
    QTest::newRow("PrintToFile, Cancel") << Command::Print << QMessageBox::Cancel << false;
}

// The target exists beforehand, so each command must ask exactly one Yes/No/Cancel question, and
// the rig answers it from its queue. With Yes, WriteFile leaves exactly formatSettings' text and
// PrintToFile leaves formatSettingsReport's text, then opens that file by its absolute path.
// Otherwise the old bytes stay and nothing is opened.
void TestFileCommands::overwriteQuestion()
{
    QFETCH(Command, command);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, written);

    QTemporaryDir dir;
    const QString path = dir.filePath("existing.txt");
    const QByteArray oldBytes("kept as it was\r\n");
    QVERIFY(writeFileBytes(path, oldBytes));

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    rig.dialogs.fileNames = {path};
    rig.dialogs.answers = {answer};
    const auto outcome = command == Command::Write ? window.writeFile() : window.printToFile();

    const QList<DialogCall> questions = rig.dialogs.callsOf(DialogCall::Question);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions[0].title, QStringLiteral("SaveFile"));
    QCOMPARE(questions[0].text, QStringLiteral("Want To Over Write This File?"));
    QCOMPARE(questions[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    // Answering the question with No or Cancel gives Declined, not Cancelled; Cancelled is kept
    // for a file dialog that returns no name, as cancelledDialogDoesNothing checks.
    QCOMPARE(outcome, written ? Form7::FileOutcome::Done : Form7::FileOutcome::Declined);
    const QByteArray now = readFileBytes(path);
    if (!written) {
        QCOMPARE(now, oldBytes);
        QCOMPARE(rig.dialogs.count(DialogCall::OpenDocument), 0);
    } else if (command == Command::Write) {
        QCOMPARE(now, QByteArray::fromStdString(formatSettings(rig.tables)));
    } else {
        QCOMPARE(now, QByteArray::fromStdString(formatSettingsReport(rig.tables)));
        QCOMPARE(rig.dialogs.textsOf(DialogCall::OpenDocument),
                 QStringList {QFileInfo(path).absoluteFilePath()});
    }
    // Only WriteFile saves the settings.
    QCOMPARE(window.SettingsSaved(), written && command == Command::Write);
}

void TestFileCommands::newFileIsWrittenWithoutQuestion_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("WriteFile") << Command::Write;
    QTest::newRow("PrintToFile") << Command::Print;
}

void TestFileCommands::newFileIsWrittenWithoutQuestion()
{
    QFETCH(Command, command);
    QTemporaryDir dir;
    // The name holds a space, and the file does not exist yet, so no overwrite question may be
    // asked.
    const QString path = dir.filePath("new file.txt");
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    rig.dialogs.fileNames = {path};
    const auto outcome = command == Command::Write ? window.writeFile() : window.printToFile();
    QCOMPARE(outcome, Form7::FileOutcome::Done);
    QCOMPARE(rig.dialogs.count(DialogCall::Question), 0);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(window.SettingsSaved(), command == Command::Write);
    // Only PrintToFile opens what it wrote, and it does so exactly once.
    QCOMPARE(rig.dialogs.count(DialogCall::OpenDocument), command == Command::Print ? 1 : 0);
}

void TestFileCommands::cancelledDialogDoesNothing_data()
{
    QTest::addColumn<int>("command"); // 0 read, 1 write, 2 print
    QTest::newRow("ReadFile") << 0;
    QTest::newRow("WriteFile") << 1;
    QTest::newRow("PrintToFile") << 2;
}

void TestFileCommands::cancelledDialogDoesNothing()
{
    QFETCH(int, command);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    const QStringList before = gridCaptions(window);
    // A queued empty name scripts a file dialog that was cancelled. All three commands must then
    // return Cancelled with no message box, no document opened, the saved flag still false and
    // every caption unchanged.
    rig.dialogs.fileNames = {QString()};
    const auto outcome = command == 0 ? window.readFile()
        : command == 1                ? window.writeFile()
                                      : window.printToFile();
    QCOMPARE(outcome, Form7::FileOutcome::Cancelled);
    QCOMPARE(rig.dialogs.messageBoxCount(), 0);
    QCOMPARE(rig.dialogs.count(DialogCall::OpenDocument), 0);
    QVERIFY(!window.SettingsSaved());
    QCOMPARE(gridCaptions(window), before);
}

void TestFileCommands::failedWriteIsReported_data()
{
    // Reuses the two-row Write/Print table.
    newFileIsWrittenWithoutQuestion_data();
}

void TestFileCommands::failedWriteIsReported()
{
    QFETCH(Command, command);
    QTemporaryDir dir;
    // The folder in this path is never created, so the file cannot be opened. Each command must
    // report exactly one error naming out.txt, and must neither show an information box, open a
    // document nor set the saved flag.
    const QString path = dir.filePath("missing-folder/out.txt");
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    rig.dialogs.fileNames = {path};
    const auto outcome = command == Command::Write ? window.writeFile() : window.printToFile();
    QCOMPARE(outcome, Form7::FileOutcome::Failed);
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("out.txt")), qPrintable(errors[0]));
    QVERIFY(!window.SettingsSaved());
    QCOMPARE(rig.dialogs.count(DialogCall::OpenDocument), 0);
    QCOMPARE(rig.dialogs.count(DialogCall::Information), 0);
}

// Such a save used to wait in open() for ever: the window froze, and the
// edits were lost when the user killed it.
void TestFileCommands::savingOntoAPipeNobodyReadsFailsAtOnce()
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    // mkfifo makes a named pipe that nothing reads. A plain POSIX open for writing on such a pipe
    // blocks until a reader appears, so writeFile must fail at once instead. The pipe already
    // exists, so the overwrite question comes first and is answered Yes.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    window.show();
    rig.dialogs.fileNames = {pipe};
    rig.dialogs.answers = {QMessageBox::Yes}; // it exists: overwrite it
    QCOMPARE(window.writeFile(), Form7::FileOutcome::Failed);
    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("pipe: no program reads it")),
             qPrintable(errors[0]));
    QVERIFY(!window.SettingsSaved());

    // On closing: the save fails the same way and the window stays open.
    rig.dialogs.fileNames = {pipe};
    // Closing with unsaved settings goes through the same save, so two Yes answers are queued.
    // unexpected() staying 0 checks that no further dialog was requested.
    rig.dialogs.answers = {QMessageBox::Yes, QMessageBox::Yes};
    // The save fails again, so close() returns false and the window stays visible with a second
    // error reported.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(rig.dialogs.textsOf(DialogCall::Error).size(), 2);
    QCOMPARE(rig.dialogs.unexpected(), 0);
    // Zero-initialized for stat; S_ISFIFO then confirms that the path is still the pipe and was
    // not replaced by a regular file.
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode)); // still the pipe, never replaced
}

void TestFileCommands::readFileLoadsAndKeepsSavedFlag()
{
    QTemporaryDir dir;
    // The other tables differ from the shipped ones in key 1 (F12, attribute 0, not a string) and
    // in lock 2 (ESC). The grid must then show F12 and ESC in those places.
    KeyTables other = m_shipped->tables;
    other.KeyTable[1].CodeIndex = FindCodeIndex(other, "F12");
    other.KeyTable[1].AttrIndex = 0;
    other.KeyTable[1].IsString = false;
    other.LockTable[2].CodeIndex = FindCodeIndex(other, "ESC");
    const QString path = dir.filePath("other.txt");
    QVERIFY(WriteSettingsFile(other, path.toStdString()));

    // Runs once with the saved flag false and once with it true. Reading a file must load both
    // tables and refresh the captions, while leaving the flag as it was before.
    for (const bool savedBefore : {false, true}) {
        Rig rig(m_shipped->tables);
        Form7 &window = rig.window();
        window.setSettingsSaved(savedBefore);
        rig.dialogs.fileNames = {path};
        QCOMPARE(window.readFile(), Form7::FileOutcome::Done);
        QCOMPARE(window.SettingsSaved(), savedBefore);
        QCOMPARE(rig.tables.KeyTable, other.KeyTable);
        QCOMPARE(rig.tables.LockTable, other.LockTable);
        QCOMPARE(window.Command2(1)->text(), QStringLiteral("F12"));
        QCOMPARE(window.Cmd3(2)->text(), QStringLiteral("ESC"));
    }
}

void TestFileCommands::readBrokenFile_data()
{
    // An empty content means no file is written at all. namesLine marks the cases whose error must
    // also show the path followed by a colon.
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<bool>("namesLine");

    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("not a settings file") << QByteArray("hello\r\nworld\r\n") << true;
    // "cut short" keeps the first half of formatSettings' text for empty tables. "bad number"
    // replaces everything before the first '\r', that is the whole first line, with "twelve".
    QByteArray truncated = QByteArray::fromStdString(formatSettings(KeyTables {}));
    truncated.truncate(truncated.size() / 2);
    QTest::newRow("cut short") << truncated << false;
    QByteArray badNumber = QByteArray::fromStdString(formatSettings(KeyTables {}));
    badNumber.replace(0, badNumber.indexOf('\r'), "twelve");
    QTest::newRow("bad number on line 1") << badNumber << true;
}

void TestFileCommands::readBrokenFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, namesLine);
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.txt");
    if (!content.isEmpty())
        QVERIFY(writeFileBytes(path, content));

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    const QStringList before = gridCaptions(window);
    rig.dialogs.fileNames = {path};
    // A failed read must report one error containing the path and change nothing: not the tables,
    // not the grid and not the saved flag.
    QCOMPARE(window.readFile(), Form7::FileOutcome::Failed);

    const QStringList errors = rig.dialogs.textsOf(DialogCall::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(path), qPrintable(errors[0]));
    if (namesLine)
        QVERIFY2(errors[0].contains(path + QStringLiteral(":")), qPrintable(errors[0]));
    // Nothing changed: tables, grid, saved flag.
    QCOMPARE(rig.tables.KeyTable, m_shipped->tables.KeyTable);
    QCOMPARE(rig.tables.LockTable, m_shipped->tables.LockTable);
    QCOMPARE(gridCaptions(window), before);
    QVERIFY(!window.SettingsSaved());
}

void TestFileCommands::dialogStartsWithLastName()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.txt");
    QVERIFY(WriteSettingsFile(m_shipped->tables, first.toStdString()));
    const QString report = dir.filePath("report.txt");

    Rig rig(m_shipped->tables);
    Form7 &window = rig.window();
    // The five file dialogs take these names in order. The read opens first.txt. The write saves
    // over first.txt and takes the Yes. The print makes report.txt, which is new, so it asks
    // nothing. The second read is cancelled. The last write targets report.txt, which now exists,
    // and takes the No.
    rig.dialogs.fileNames = {first, first, report, QString(), report};
    rig.dialogs.answers = {QMessageBox::Yes, QMessageBox::No}; // both over existing files
    window.readFile(); // starts empty
    window.writeFile(); // starts with the file just read
    window.printToFile(); // starts with the file just written
    window.readFile(); // cancelled: the name stays
    window.writeFile();
    // Each dialog starts with the last name used. The read dialogs therefore start empty and then
    // at report.txt, and the save dialogs start at first.txt, first.txt and report.txt. A
    // cancelled read keeps report.txt, and so does a declined overwrite.
    QCOMPARE(rig.dialogs.textsOf(DialogCall::OpenFile), (QStringList {QString(), report}));
    QCOMPARE(rig.dialogs.textsOf(DialogCall::SaveFile), (QStringList {first, first, report}));
    QCOMPARE(window.lastFileName(), report);
    QCOMPARE(rig.dialogs.unexpected(), 0);
}

void TestFileCommands::reportThatCannotBeShownIsSaid()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    Rig rig(m_shipped->tables);
    // Opening the report is made to fail. The report must still be written with outcome Done, and
    // one warning must name the path in native separators.
    rig.dialogs.openDocumentSucceeds = false;
    rig.dialogs.fileNames = {path};
    QCOMPARE(rig.window().printToFile(), Form7::FileOutcome::Done);
    QVERIFY(QFileInfo::exists(path));
    const QStringList warnings = rig.dialogs.textsOf(DialogCall::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QDir::toNativeSeparators(path)));
}

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
