// From the grid to the keyboard: definitions made through the popups and the
// editors with clicks on the on-screen keys, saved, read back into a fresh
// window and programmed with Program All into the emulated keyboard.
#include "core/tables.h"
#include "testsupport/uifixture.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"
#include "ui/main/form7.h"
#include "ui/widgets/keybutton.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>
#include <vector>

using namespace vextrel;
using namespace vextrel::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// "k43" clicks on-screen key 43, "shiftL" (any modifier's name) its button,
// "OK" the editor's OK button.
void clickThrough(QWidget *editor, const QStringList &clicks)
{
    QVERIFY(editor && editor->isVisible());
    auto *keyboard = editor->findChild<OnScreenKeyboard *>();
    for (const QString &click : clicks) {
        QWidget *target = nullptr;
        if (click == QLatin1String("OK"))
            target = editor->findChild<QToolButton *>(qobject_cast<KeyBoardString *>(editor)
                                                          ? QStringLiteral("Command4")
                                                          : QStringLiteral("Command3"));
        else if (click.startsWith(QLatin1Char('k')))
            target = keyboard->Command1(click.mid(1).toInt());
        else
            target = keyboard->findChild<LatchButton *>(click);
        QVERIFY2(target, qPrintable(click));
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QVERIFY(!editor->isVisible());
}

std::uint8_t byteOf(const std::string &entry)
{
    return entryByte(entry);
}

// What the keyboard holds after a whole run of tables, by the protocol: a key
// entry of code and attribute bytes, or for a string key the entry 00 n and
// string n; a zero code byte makes the keyboard play the string its
// attribute byte names.
struct Expected
{
    std::map<std::uint8_t, EmulatedKey> keys;
    std::map<std::uint8_t, Bytes> strings;
    std::map<std::uint8_t, EmulatedLock> locks;
};

Expected expectedFrom(const KeyTables &t)
{
    Expected e;
    std::map<std::uint8_t, std::pair<std::uint8_t, std::uint8_t>> entries;
    for (int n = 1; n <= KeyCount; ++n) {
        const KeyDef &def = t.KeyTable[std::size_t(n)];
        const std::uint8_t matrix = byteOf(t.MatrixTable[std::size_t(n)]);
        if (def.IsString) {
            Bytes codes;
            for (int s = 1; s <= StringSlots; ++s) {
                if (def.Codes[std::size_t(s)] > 0)
                    codes.push_back(byteOf(entryAt(t.MakeCodeKeyTable, def.Codes[std::size_t(s)])));
            }
            entries[matrix] = {0x00, std::uint8_t(n)};
            e.strings[std::uint8_t(n)] = codes;
        } else {
            entries[matrix] = {byteOf(entryAt(t.MakeCodeKeyTable, def.CodeIndex)),
                               byteOf(entryAt(t.AttrKeyTable, def.AttrIndex))};
        }
    }
    for (const auto &[matrix, entry] : entries) {
        EmulatedKey key;
        key.code = entry.first;
        key.attr = entry.second;
        if (entry.first == 0x00) {
            key.isString = true;
            if (const auto found = e.strings.find(entry.second); found != e.strings.end())
                key.codes = found->second;
        }
        e.keys[matrix] = key;
    }
    for (int i = 1; i <= LockCount; ++i) {
        const KeyDef &def = t.LockTable[std::size_t(i)];
        e.locks[std::uint8_t(i)] = {byteOf(entryAt(t.MakeCodeKeyTable, def.CodeIndex)),
                                    byteOf(entryAt(t.AttrKeyTable, def.AttrIndex))};
    }
    return e;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void definedSavedReadBackAndProgrammed();

private:
    std::unique_ptr<LoadedTables> m_shipped;
};

void TestEndToEnd::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    m_shipped = loadShippedTables();
    QVERIFY2(m_shipped->status, m_shipped->status.describe().c_str());
}

void TestEndToEnd::definedSavedReadBackAndProgrammed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("mine.txt"));

    // Defined through the popups and the editors.
    Rig made(m_shipped->tables);
    Form7 &window = made.window();
    window.show();
    pressAndChoose(made, window.Command2(14), Qt::LeftButton, QStringLiteral("SingleKeydefine2"));
    clickThrough(window.singleKeyEditor(), {"CtrlL", "k43", "OK"}); // Ctrl+a
    pressAndChoose(made, window.Command2(27), Qt::LeftButton, QStringLiteral("StringKeydefine2"));
    // Shift down, "1" (so "!"), Shift up, b, Insert.
    clickThrough(window.stringKeyEditor(), {"shiftL", "k16", "shiftL", "k60", "k89", "OK"});
    pressAndChoose(made, window.Cmd3(4), Qt::LeftButton, QStringLiteral("KeyLockDefine2"));
    clickThrough(window.keyLockEditor(), {"AltL", "k2", "OK"}); // Alt(left)+F1
    QCOMPARE(made.dialogs.unexpected(), 0);
    QCOMPARE(made.dialogs.messageBoxCount(), 0);
    QVERIFY(made.trace.lines.empty()); // OK sends nothing

    made.dialogs.fileNames = {file};
    QCOMPARE(window.writeFile(), Form7::FileOutcome::Done);

    // Read back into a fresh window over the shipped tables, and run.
    Rig fresh(m_shipped->tables);
    Form7 &second = fresh.window();
    second.show();
    fresh.dialogs.fileNames = {file};
    QCOMPARE(second.readFile(), Form7::FileOutcome::Done);
    const KeyTables &t = fresh.tables;
    QCOMPARE(t.KeyTable, made.tables.KeyTable);
    QCOMPARE(t.LockTable, made.tables.LockTable);
    QCOMPARE(second.Command2(14)->text(), QStringLiteral("a"));
    QCOMPARE(second.Command2(27)->text(), QStringLiteral("String"));
    QCOMPARE(second.Cmd3(4)->text(), QStringLiteral("F1"));
    QVERIFY(second.programAll());
    QCOMPARE(fresh.dialogs.textsOf(DialogCall::Information), QStringList {"Process ok!"});
    QVERIFY(fresh.keyboard.protocolErrors().empty());

    // The three definitions, byte for byte: key 14 (matrix 19) a under Ctrl,
    // key 27 (matrix 1A) playing string 27 = Shift make, 1, Shift break, b,
    // Insert; lock 4 F1 under Alt(left).
    const EmulatedKey ctrlA {false, 0x1C, 0x01, {}};
    const Bytes string27 {0x12, 0x16, 0x99, 0x32, 0x8B};
    QCOMPARE(fresh.keyboard.keys().at(0x19), ctrlA);
    QCOMPARE(fresh.keyboard.keys().at(0x1A), (EmulatedKey {true, 0x00, 0x1B, string27}));
    QCOMPARE(fresh.keyboard.strings().at(0x1B), string27);
    QCOMPARE(fresh.keyboard.locks().at(4), (EmulatedLock {0x05, 0x04}));

    // And everything else exactly as the tables define it.
    const Expected expected = expectedFrom(t);
    QCOMPARE(fresh.keyboard.keys().size(), std::size_t(KeyCount));
    QVERIFY(fresh.keyboard.keys() == expected.keys);
    QVERIFY(fresh.keyboard.strings() == expected.strings);
    QVERIFY(fresh.keyboard.locks() == expected.locks);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
