// The token text box: colours read back from the text layout, the Tab key,
// the selection and the change notification.
#include "ui/widgets/rtbsyntax.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <climits>

using namespace vextrel;
using namespace Qt::StringLiterals;

namespace {

// One letter per character, blocks separated by "|": B blue (0,0,255), R red
// (255,0,0), K black (0,0,0), ? no colour set, * any other colour.
QString coloursOf(const rtbSyntax &box)
{
    // Builds the result block by block, one letter per character of each block's text.
    QString out;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        if (block != box.document()->begin())
            out += u'|';
        const QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
        // QTextBlock::length counts the block's trailing separator, so length() - 1 visits only
        // the visible characters.
        for (int i = 0; i < block.length() - 1; ++i) {
            QChar letter = u'?';
            // Each format range that covers position i overwrites the letter, so the last matching
            // range in the list decides it; a character covered by no range keeps '?'.
            for (const QTextLayout::FormatRange &range : ranges) {
                if (i < range.start || i >= range.start + range.length)
                    continue;
                const QColor c = range.format.foreground().color();
                if (c == QColor(0, 0, 255))
                    letter = u'B';
                else if (c == QColor(255, 0, 0))
                    letter = u'R';
                else if (c == QColor(0, 0, 0))
                    letter = u'K';
                else
                    letter = u'*';
            }
            out += letter;
        }
    }
    return out;
}

// Which of red and blue the box shows on screen: "R", "B", "RB" or "".
QString paintedColours(rtbSyntax &box)
{
    // grab() renders the widget into a pixmap, so this checks what is painted rather than the
    // formats stored in the layout.
    const QImage image = box.grab().toImage();
    bool red = false;
    bool blue = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red only when red is above 200 and green and blue are below 80,
            // and the same holds for blue. Black glyph pixels fail both tests, so black text alone
            // yields "".
            red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
            blue = blue || (c.blue() > 200 && c.red() < 80 && c.green() < 80);
        }
    }
    // Red is appended before blue, so the result is "RB" whatever order the pixels were scanned
    // in.
    QString shown;
    if (red)
        shown += u'R';
    if (blue)
        shown += u'B';
    return shown;
}

// A window with the box and one more focusable field, the box focused.
struct FocusedBox
{
    // Members are initialised in declaration order, so the window exists before box and other are
    // created as its children and is the one that deletes them.
    QWidget window;
    rtbSyntax *box = new rtbSyntax(&window);
    // The second field gives focus somewhere to go, so a Tab the box does not consume moves focus
    // away from it.
    QLineEdit *other = new QLineEdit(&window);

    FocusedBox()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        // The window is shown and activated before setFocus; tests still wait for activation,
        // because focus only becomes current in an active window.
        window.show();
        window.activateWindow();
        box->setFocus();
    }
};

} // namespace

class TestRtbSyntax : public QObject
{
    Q_OBJECT

private slots:
    void wordsAreColouredByTheirClass_data();
    void wordsAreColouredByTheirClass();
    void setTextIsPlainText();

    void typingRecoloursTheEditedLine_data();
    void typingRecoloursTheEditedLine();

    void tabInsertsATabUnlessCancelledOrReadOnly_data();
    void tabInsertsATabUnlessCancelledOrReadOnly();

    void refreshRecoloursAllAndKeepsTheSelection_data();
    void refreshRecoloursAllAndKeepsTheSelection();

    void selectionIsClampedToTheEnd_data();
    void selectionIsClampedToTheEnd();

    void changeReachesTheHost();
    void coloursReachTheScreen();
};

// Each row pairs a text with its expected colour string in the coloursOf notation.
void TestRtbSyntax::wordsAreColouredByTheirClass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Traced: "ShiftL{" gives 7 R, the blank K, "<A>" 3 B, the blank K, "}" R, then "b" and two
    // blanks K, which is 16 letters.
    QTest::newRow("string example") << u"ShiftL{ <A> } b "_s << u"RRRRRRRKBBBKRKKK"_s;
    // The 84 leading blanks show that a word's colour does not depend on its column.
    QTest::newRow("as described") << QString(84, u' ') + u"ShiftL{ <A> } b "_s
                                  << QString(84, u'K') + u"RRRRRRRKBBBKRKKK"_s;
    // Matching ignores letter case: "f1", "PAUSE" and "sHiFtR{" are red and "<a>" is blue.
    QTest::newRow("letter case") << u"f1 PAUSE <a> sHiFtR{"_s << u"RRKRRRRRKBBBKRRRRRRR"_s;
    QTest::newRow("every brace") << u"AltL{ AltR{ CtrlL{ CtrlR{ }"_s
                                 << u"RRRRRKRRRRRKRRRRRRKRRRRRRKR"_s;
    // A brace inside angle brackets is a blue shifted character, while a bare "}" is red.
    QTest::newRow("shifted first") << u"<}> } <{>"_s << u"BBBKRKBBB"_s;
    QTest::newRow("pad 7") << u"pad 7"_s << u"RRRKK"_s;
    // "pad7" is coloured as one name, but in "pad 7" only "pad" is red and the lone "7" stays
    // black.
    QTest::newRow("pad7") << u"pad7"_s << u"RRRR"_s;
    // Words split only at blanks, so two names written together form one unknown word.
    QTest::newRow("F1F2 is one word") << u"F1F2"_s << u"KKKK"_s;
    QTest::newRow("two blanks") << u"F1  F2"_s << u"RRKKRR"_s;
    QTest::newRow("tab") << u"<!>\tEnter"_s << u"BBBKRRRRR"_s;
    QTest::newRow("blanks only") << u"  \t"_s << u"KKK"_s;
    QTest::newRow("two lines") << u"Pause\nF1 x"_s << u"RRRRR|RRKK"_s;
    // A CR LF pair ends the block without leaving a character of its own: the second block has
    // only 2 letters.
    QTest::newRow("CR LF") << u"F1\r\nF2"_s << u"RR|RR"_s;
    QTest::newRow("line break in a line")
        << u"F1"_s + QChar(QChar::LineSeparator) + u"F2"_s << u"RR?RR"_s;
    // Punctuation stuck to a word stops it from matching a name, even "(F1)" and "F1.".
    QTest::newRow("other characters") << u"a,b (F1) F1."_s << u"KKKKKKKKKKKK"_s;
    QTest::newRow("not ASCII") << u"<\u20ac> <\u00e4> F\uff11"_s << u"KKKKKKKKKK"_s;
    QTest::newRow("long word") << u"PAGEDOWNPAGEDOWN"_s << QString(16, u'K');
    // An empty text has one empty block, so the colour string is empty as well.
    QTest::newRow("empty") << QString() << QString();
}

void TestRtbSyntax::wordsAreColouredByTheirClass()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    rtbSyntax box;
    box.show();
    box.setText(text);
    QCOMPARE(coloursOf(box), expected);
}

void TestRtbSyntax::setTextIsPlainText()
{
    rtbSyntax box;
    // Markup is kept as literal characters: each string reads back from toPlainText unchanged.
    for (const QString &text : {u"<A> b "_s, u"<b>F1</b>"_s, u"<a href=x>F1</a>"_s}) {
        box.setText(text);
        QCOMPARE(box.toPlainText(), text);
    }
    // The last text, "<a href=x>F1</a>", splits at its blank into "<a" and "href=x>F1</a>".
    // Neither is a name, so all 16 characters are black.
    QCOMPARE(coloursOf(box), u"KKKKKKKKKKKKKKKK"_s);
}

void TestRtbSyntax::typingRecoloursTheEditedLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // \b Backspace, \r Return
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
    // The last column is the number of blocks the highlighter coloured while the keys were typed,
    // taken from its running counter.
    QTest::addColumn<int>("blocks"); // blocks coloured by the typing

    // Caret 7 is just after the "F" of the second line ("Pause\n" takes 6 positions), and only
    // that line is recoloured.
    QTest::newRow("completes a key name") << u"Pause\nF x\nPause"_s << 7 << u"1"_s
                                          << u"Pause\nF1 x\nPause"_s << u"RRRRR|RRKK|RRRRR"_s << 1;
    QTest::newRow("spoils a key name")
        << u"F1\nF1\nF1"_s << 5 << u"2"_s << u"F1\nF12\nF1"_s << u"RR|RRR|RR"_s << 1;
    QTest::newRow("splits a word") << u"F1F2"_s << 2 << u" "_s << u"F1 F2"_s << u"RRKRR"_s << 1;
    QTest::newRow("joins two words") << u"F1 F2"_s << 3 << u"\b"_s << u"F1F2"_s << u"KKKK"_s << 1;
    // Each of the two Backspaces recolours the single line once, so 2 blocks.
    QTest::newRow("deletes at the end")
        << u"a F22"_s << 5 << u"\b\b"_s << u"a F"_s << u"KKK"_s << 2;
    QTest::newRow("deletes back to a name")
        << u"x\na F22"_s << 7 << u"\b"_s << u"x\na F2"_s << u"K|KKRR"_s << 1;
    // Three typed characters recolour the first block three times; the "}" line is left as it was.
    QTest::newRow("types a shifted character")
        << u"ShiftL{ \n}"_s << 8 << u"<a>"_s << u"ShiftL{ <a>\n}"_s << u"RRRRRRRKBBB|R"_s << 3;
    // Return splits the line in two, and both new blocks are coloured, so 2.
    QTest::newRow("breaks a line")
        << u"Pause F1"_s << 6 << u"\r"_s << u"Pause \nF1"_s << u"RRRRRK|RR"_s << 2;
    // Caret 2 is the start of the second line; Backspace merges both lines into one block,
    // coloured once.
    QTest::newRow("joins two lines") << u"F\n1 x"_s << 2 << u"\b"_s << u"F1 x"_s << u"RRKK"_s << 1;
}

void TestRtbSyntax::typingRecoloursTheEditedLine()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    QFETCH(int, blocks);

    rtbSyntax box;
    box.show();
    box.setText(text);
    box.setSelection(caret, 0);
    // The counter is read after setText, so only the colouring done by the keys is counted.
    const qint64 before = box.highlighter()->blocksColoured();
    for (const QChar key : keys) {
        if (key == u'\b')
            QTest::keyClick(&box, Qt::Key_Backspace);
        else if (key == u'\r')
            QTest::keyClick(&box, Qt::Key_Return);
        else
            QTest::keyClick(&box, key.toLatin1());
    }
    QCOMPARE(box.toPlainText(), after);
    QCOMPARE(coloursOf(box), expected);
    QCOMPARE(box.highlighter()->blocksColoured() - before, blocks);
}

void TestRtbSyntax::tabInsertsATabUnlessCancelledOrReadOnly_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("hostCancels");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("focusKept");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("inserts a tab") << Qt::Key_Tab << none << false << false << u"F1\tF2"_s << true;
    // Shift+Tab arrives as Key_Backtab and is expected to insert a tab just like Tab.
    QTest::newRow("shift+tab too") << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                   << false << false << u"F1\tF2"_s << true;
    // The host cancels by setting the key code to 0 in its KeyDown handler; no tab is inserted,
    // and focus stays.
    QTest::newRow("cancelled by the host")
        << Qt::Key_Tab << none << true << false << u"F1F2"_s << true;
    // In read-only mode the tab is not inserted and focus moves to the line edit.
    QTest::newRow("read-only: moves on")
        << Qt::Key_Tab << none << false << true << u"F1F2"_s << false;
}

void TestRtbSyntax::tabInsertsATabUnlessCancelledOrReadOnly()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, hostCancels);
    QFETCH(bool, readOnly);
    QFETCH(QString, after);
    QFETCH(bool, focusKept);

    FocusedBox f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QCOMPARE(QApplication::focusWidget(), f.box);
    f.box->setText(u"F1F2"_s);
    f.box->setReadOnly(readOnly);
    // The caret is placed between "F1" and "F2", where the tab should land.
    f.box->setSelection(2, 0);

    QList<int> heard;
    // KeyDown hands the key code by reference, so a handler can change it before the box acts on
    // it.
    connect(f.box, &rtbSyntax::KeyDown, this, [&](int &keyCode, Qt::KeyboardModifiers &) {
        heard << keyCode;
        if (hostCancels)
            keyCode = 0;
    });
    QTest::keyClick(f.box, key, modifiers);

    // QTest presses Shift first when the click has it: the Tab comes last.
    QVERIFY(!heard.isEmpty());
    QCOMPARE(heard.last(), int(key));
    QCOMPARE(f.box->toPlainText(), after);
    QCOMPARE(QApplication::focusWidget() == f.box, focusKept);
    // Only the rows that insert a tab reach 5 characters.
    if (after.size() == 5) {
        QCOMPARE(coloursOf(*f.box), u"RRKRR"_s); // the tab separates two key names
        // After inserting the tab, the caret stands just behind it.
        QCOMPARE(f.box->selStart(), 3);
    }
}

// The test text is 21 characters long (11 + 1 + 3 + 1 + 5), so the "all" row spans the whole text.
void TestRtbSyntax::refreshRecoloursAllAndKeepsTheSelection_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");

    QTest::newRow("caret") << 5 << 5;
    QTest::newRow("selection") << 3 << 14;
    QTest::newRow("selected backwards") << 14 << 3;
    QTest::newRow("all") << 0 << 21;
}

void TestRtbSyntax::refreshRecoloursAllAndKeepsTheSelection()
{
    QFETCH(int, anchor);
    QFETCH(int, position);

    rtbSyntax box;
    box.show();
    box.setText(u"ShiftL{ <A>\n} b\nPause"_s);
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);

    // Take every colour away, as if they had never been set.
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        block.layout()->clearFormats();
    // After clearFormats no character has a format range, so every letter is '?'.
    QCOMPARE(coloursOf(box), u"???????????|???|?????"_s);

    QSignalSpy moved(&box, &QTextEdit::cursorPositionChanged);
    QSignalSpy selected(&box, &QTextEdit::selectionChanged);
    QSignalSpy changes(&box, &rtbSyntax::Change);
    // Told once of the whole text, not once per line: a relayout per line
    // would cost time quadratic in the number of lines.
    QSignalSpy relayouts(box.document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    const qint64 before = box.highlighter()->blocksColoured();
    box.HighlightRefresh();

    QCOMPARE(coloursOf(box), u"RRRRRRRKBBB|RKK|RRRRR"_s);
    // Each of the three blocks is coloured exactly once by the refresh.
    QCOMPARE(box.highlighter()->blocksColoured() - before, 3);
    QCOMPARE(box.textCursor().anchor(), anchor);
    QCOMPARE(box.textCursor().position(), position);
    QCOMPARE(relayouts.count(), 1);
    QCOMPARE(changes.count(), 1);
    // The selection must come back untouched: no cursor or selection signal, and the same anchor
    // and position.
    QCOMPARE(moved.count(), 0);
    QCOMPARE(selected.count(), 0);
    // Colouring is no edit: nothing to undo, the text unchanged.
    QVERIFY(!box.document()->isUndoAvailable());
    QCOMPARE(box.toPlainText(), u"ShiftL{ <A>\n} b\nPause"_s);
}

void TestRtbSyntax::selectionIsClampedToTheEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");

    // Positions run from 0 to 16, so 16 is the caret position after the last character.
    const QString tokens = u"ShiftL{ <A> } b "_s; // 16 characters
    // A length of 1 at the end has nothing to cover, so it becomes 0.
    QTest::newRow("caret after the last token") << tokens << 16 << 1 << 16 << 0;
    QTest::newRow("inside") << tokens << 8 << 3 << 8 << 3;
    QTest::newRow("length past the end") << tokens << 12 << 100 << 12 << 4;
    // The start is pulled back to the end, leaving an empty selection.
    QTest::newRow("start past the end") << tokens << 100 << 5 << 16 << 0;
    // start + length would not fit in an int, and the expected result is still the clamped 16 and
    // 0.
    QTest::newRow("largest numbers") << tokens << INT_MAX << INT_MAX << 16 << 0;
    // A negative start becomes 0 while the length of 2 is kept.
    QTest::newRow("negative start") << tokens << -4 << 2 << 0 << 2;
    // A negative length becomes 0, leaving a caret.
    QTest::newRow("negative length") << tokens << 2 << -1 << 2 << 0;
    QTest::newRow("empty text") << QString() << 0 << 1 << 0 << 0;
    // "F1\nF2" has 5 positions with the line break counting as one, so a length of 9 from 1 is cut
    // to 4.
    QTest::newRow("two lines") << u"F1\nF2"_s << 1 << 9 << 1 << 4;
}

void TestRtbSyntax::selectionIsClampedToTheEnd()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, selStart);
    QFETCH(int, selLength);

    rtbSyntax box;
    box.show();
    box.setText(text);
    box.setSelection(start, length);
    QCOMPARE(box.selStart(), selStart);
    QCOMPARE(box.selLength(), selLength);
    // The caret stands at the end of the selection.
    QCOMPARE(box.textCursor().anchor(), selStart);
    QCOMPARE(box.textCursor().position(), selStart + selLength);
    QCOMPARE(box.toPlainText(), text);
}

void TestRtbSyntax::changeReachesTheHost()
{
    rtbSyntax box;
    box.show();
    QSignalSpy changes(&box, &rtbSyntax::Change);

    box.setText(u"F1 a"_s);
    // Only "at least once" is required; the number of Change signals per setText is not fixed.
    QVERIFY(changes.count() >= 1);
    QCOMPARE(coloursOf(box), u"RRKK"_s);

    changes.clear();
    box.setText(u"F1 a"_s); // the same text again still tells the host
    QVERIFY(changes.count() >= 1);

    changes.clear();
    box.setSelection(4, 0);
    QCOMPARE(changes.count(), 0); // moving the caret is no change
    // Key_B without Shift types a lowercase "b" at the caret placed at the end.
    QTest::keyClick(&box, Qt::Key_B);
    QVERIFY(changes.count() >= 1);
    QCOMPARE(box.toPlainText(), u"F1 ab"_s);

    changes.clear();
    box.setText(QString());
    QVERIFY(changes.count() >= 1);
    QCOMPARE(coloursOf(box), QString());
}

void TestRtbSyntax::coloursReachTheScreen()
{
    rtbSyntax box;
    // The size leaves room for both lines of text to be drawn.
    box.resize(300, 80);
    box.show();
    // Grabbing before the window is exposed would not show the painted text.
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    box.setText(u"a b\nF"_s);
    QCOMPARE(paintedColours(box), QString());
    // Position 5 is the end of "a b\nF", just after the "F".
    box.setSelection(5, 0);
    // Typing "1" makes "F1" a name, and red appears on screen.
    QTest::keyClick(&box, Qt::Key_1);
    QCOMPARE(paintedColours(box), u"R"_s);
    // "<Q>" is drawn blue and "x" black, so only blue shows.
    box.setText(u"<Q> x"_s);
    QCOMPARE(paintedColours(box), u"B"_s);

    // Colours taken away and the box drawn without them; a refresh brings
    // them back on screen, not only into the layout.
    box.setText(u"F1 <A>"_s);
    box.document()->begin().layout()->clearFormats();
    // Marking the whole text dirty forces a relayout, so the grab shows the text without its
    // cleared colours.
    box.document()->markContentsDirty(0, box.document()->characterCount());
    QCOMPARE(paintedColours(box), QString());
    box.HighlightRefresh();
    QCOMPARE(paintedColours(box), u"RB"_s);
}

// QTEST_MAIN provides main(), which creates the QApplication and runs every private slot; the moc
// include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestRtbSyntax)
#include "tst_rtbsyntax.moc"
