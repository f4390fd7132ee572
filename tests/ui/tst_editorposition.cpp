// Where am I in the key editors: each editor names the position it defines
// ("Key 40", "Key lock 3") in a label beside the layout's own controls and in
// its accessible description, and follows every new position.
#include "core/tables.h"
#include "testsupport/editorfixture.h"
#include "testsupport/uifixture.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace vextrel;
using namespace vextrel::test;

namespace {

enum class Kind { Single, Lock, String };

std::unique_ptr<EditorWindow> makeEditor(Kind kind, Rig &rig)
{
    switch (kind) {
    case Kind::Single:
        return std::make_unique<KeyBoardSingle>(rig.tables, rig.link, rig.dialogs);
    case Kind::Lock:
        return std::make_unique<KeyBoardLock>(rig.tables, rig.link, rig.dialogs);
    case Kind::String:
        break;
    }
    return std::make_unique<KeyBoardString>(rig.tables, rig.link, rig.dialogs);
}

// A widget's place in the window's coordinates.
QRect inWindow(const QWidget &window, const QWidget &widget)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// The visible widgets other than the label, its frame and the window that
// the label's place overlaps, by objectName.
QStringList overlapped(const EditorWindow &editor, const QLabel &label)
{
    const QRect place = inWindow(editor, label);
    QStringList names;
    const auto widgets = editor.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (widget == &label || !widget->isVisible() || widget->isAncestorOf(&label)
            || label.isAncestorOf(widget))
            continue;
        // The on-screen keyboard spans the window; its keys count one by one.
        if (widget == editor.keyboard())
            continue;
        if (inWindow(editor, *widget).intersects(place))
            names << widget->objectName();
    }
    return names;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestEditorPosition : public EditorTestCase
{
    Q_OBJECT

private slots:
    void theEditorNamesItsPosition_data();
    void theEditorNamesItsPosition();
    void theLockEditorFollowsANewPosition();
    void noPositionNoName();
};

void TestEditorPosition::theEditorNamesItsPosition_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("single key 40") << Kind::Single << 40 << QStringLiteral("Key 40");
    QTest::newRow("single key 1") << Kind::Single << 1 << QStringLiteral("Key 1");
    QTest::newRow("string key 78") << Kind::String << 78 << QStringLiteral("Key 78");
    QTest::newRow("string key 7") << Kind::String << 7 << QStringLiteral("Key 7");
    QTest::newRow("key lock 3") << Kind::Lock << 3 << QStringLiteral("Key lock 3");
    QTest::newRow("key lock 6") << Kind::Lock << 6 << QStringLiteral("Key lock 6");
}

// The label shows the position whole, in the editor's frame, over nothing
// the layout places; the accessible description says the same.
void TestEditorPosition::theEditorNamesItsPosition()
{
    QFETCH(Kind, kind);
    QFETCH(int, position);
    QFETCH(QString, text);
    Rig rig(shipped());
    const auto editor = makeEditor(kind, rig);
    QVERIFY(editor->openFor(position));

    QLabel *label = editor->positionLabel();
    QVERIFY(label);
    QCOMPARE(label->objectName(), QStringLiteral("positionLabel"));
    QCOMPARE(label->text(), text);
    QCOMPARE(editor->positionText(), text);
    QCOMPARE(editor->accessibleDescription(), text);
    QVERIFY(label->isVisible());
    QCOMPARE(label->parentWidget(), editor->findChild<QGroupBox *>(QStringLiteral("Frame1")));
    // Inside its frame, below the frame's title, and the text fits.
    const QRect frame = label->parentWidget()->rect();
    QVERIFY(frame.contains(label->geometry()));
    QVERIFY(label->y() >= QFontMetrics(label->parentWidget()->font()).height());
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(text) <= label->width());
    QCOMPARE(overlapped(*editor, *label), QStringList());
    // The label is not something to click or to tab to.
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(rig.trace.lines.empty());
}

// The key lock editor takes a new position while open: the label and the
// description follow it, and a refused one changes neither.
void TestEditorPosition::theLockEditorFollowsANewPosition()
{
    Rig rig(shipped());
    KeyBoardLock editor(rig.tables, rig.link, rig.dialogs);
    QVERIFY(editor.openFor(2));
    QCOMPARE(editor.positionLabel()->text(), QStringLiteral("Key lock 2"));
    QVERIFY(editor.openFor(5));
    QCOMPARE(editor.positionLabel()->text(), QStringLiteral("Key lock 5"));
    QCOMPARE(editor.accessibleDescription(), QStringLiteral("Key lock 5"));
    QVERIFY(!editor.openFor(7));
    QCOMPARE(editor.positionLabel()->text(), QStringLiteral("Key lock 5"));
    QCOMPARE(editor.accessibleDescription(), QStringLiteral("Key lock 5"));
    QVERIFY(editor.cancel());
    QVERIFY(editor.openFor(1));
    QCOMPARE(editor.positionLabel()->text(), QStringLiteral("Key lock 1"));

    // The string editor keeps its own position while open.
    KeyBoardString string(rig.tables, rig.link, rig.dialogs);
    QVERIFY(string.openFor(12));
    QVERIFY(!string.openFor(13));
    QCOMPARE(string.positionLabel()->text(), QStringLiteral("Key 12"));
    QCOMPARE(string.accessibleDescription(), QStringLiteral("Key 12"));
}

// An editor never given a position names none.
void TestEditorPosition::noPositionNoName()
{
    Rig rig(shipped());
    KeyBoardSingle editor(rig.tables, rig.link, rig.dialogs);
    QCOMPARE(editor.positionText(), QString());
    QCOMPARE(editor.positionLabel()->text(), QString());
    QCOMPARE(editor.accessibleDescription(), QString());
    QVERIFY(!editor.setSetKey(79));
    QCOMPARE(editor.positionLabel()->text(), QString());
}

QTEST_MAIN(TestEditorPosition)
#include "tst_editorposition.moc"
