// The token box on a long text: one keystroke in the middle of a 10,000-line
// token text (the edit, its recolouring and the repaint it schedules) against
// recolouring the whole text. Beside it, the same keystroke in a QTextEdit
// without colouring (what the text widget itself costs) and in a one-line text
// of 512 characters (the longest a string key gives); and a string key's
// description put into a box the size of the main window's.
//
// A keystroke's time is mostly Qt's: the edit and the layout of a long
// document. The recolouring of a keystroke is measured apart, in a box whose
// highlighter has a clock around its work: the time inside the highlighter's
// handler of the document's change (finding the lines, colouring them and
// handing the colours to the layout), and within it the per-line colouring
// (highlightBlock) alone.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui_rtbsyntax [lines] [keystrokes]
#include "core/tokentext.h"
#include "testsupport/cputime.h"
#include "ui/widgets/rtbsyntax.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Figures
{
    double median, p95, max;
    double cpu = 0; // processor time per item, ms: steadier than wall time on a busy machine
};

Figures figures(std::vector<double> ms, double cpuSecondsUsed = 0)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(),
            cpuSecondsUsed * 1000 / double(ms.size())};
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

void press(QWidget *box, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &down);
    QApplication::sendEvent(box, &up);
}

QString tokenText(int lines)
{
    // Lines as the string editor and the description line produce them.
    const QString samples[] = {
        QStringLiteral("ShiftL{ <A> } b "),
        QStringLiteral("CtrlL{ c } AltR{ F4 } Enter "),
        QStringLiteral("ShiftR{ <!> <@> <#> } pad 7 pad Enter PrtSc Pause "),
        QStringLiteral("HOME key   ( not numeric part ) END  key   ( not numeric part ) "),
    };
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i)
            text += u'\n';
        text += samples[i % 4];
    }
    return text;
}

// The token box's highlighter with clocks: the same work, timed. The caller
// connects its start and stop to the document's change signal around it.
class TimedHighlighter : public vextrel::TokenHighlighter
{
public:
    explicit TimedHighlighter(QTextDocument *document)
        : TokenHighlighter(document)
    {
    }

    qint64 lineNanoseconds = 0; // inside highlightBlock
    qint64 handlerNanoseconds = 0; // the whole handler of a change
    QElapsedTimer handlerClock;

protected:
    void highlightBlock(const QString &text) override
    {
        QElapsedTimer clock;
        clock.start();
        TokenHighlighter::highlightBlock(text);
        lineNanoseconds += clock.nsecsElapsed();
    }
};

// A running total in nanoseconds, and where to put what it grew by in each
// keystroke, in ms.
struct Probe
{
    std::function<qint64()> total;
    std::vector<double> *perKeystroke;
};

// Shows box, its text laid out in full, the caret at the end of the middle
// line; then types a character and takes it back with Backspace, keystrokes
// times in all. The event loop runs after each, so the repaint it schedules
// belongs to the keystroke.

Figures keystrokes(QTextEdit &box, int times, const std::vector<Probe> &probes = {})
{
    box.resize(800, 600);
    box.show();
    QTextDocument *doc = box.document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock()); // no lazy layout left
    QApplication::processEvents();
    const QTextBlock middle = doc->findBlockByNumber(doc->blockCount() / 2);
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(middle.position() + middle.length() - 1);
    box.setTextCursor(cursor);
    QApplication::processEvents();

    std::vector<double> ms;
    const double cpuBefore = vextrel::test::cpuSeconds();
    for (int k = 0; k < times; ++k) {
        std::vector<qint64> totals;
        for (const Probe &probe : probes)
            totals.push_back(probe.total());
        ms.push_back(timed([&] {
            if (k % 2 == 0)
                press(&box, Qt::Key_X, QStringLiteral("x"));
            else
                press(&box, Qt::Key_Backspace, QString());
            QApplication::processEvents();
        }));
        for (std::size_t p = 0; p < probes.size(); ++p)
            probes[p].perKeystroke->push_back(double(probes[p].total() - totals[p]) / 1e6);
    }
    return figures(ms, vextrel::test::cpuSeconds() - cpuBefore);
}

struct RecolourShare
{
    Figures keystroke; // the whole keystroke, as above
    Figures handler; // the highlighter's handler of the change
    Figures lines; // highlightBlock alone
    double wholeMs = 0; // recolourAll: every line, the layout told once; no repaint
};

// The keystrokes again, in a box whose highlighter is timed.
RecolourShare recolourShare(const QString &text, int times)
{
    vextrel::rtbSyntax box;
    QTextDocument *doc = box.document();
    // The box's own highlighter makes way for the timed one while the
    // document is still empty (a highlighter's first pass over a long text
    // goes through Qt's per-line path, which is slow).
    box.highlighter()->setDocument(nullptr);
    TimedHighlighter *highlighter = nullptr;
    QObject::connect(doc, &QTextDocument::contentsChange, doc,
                     [&] { highlighter->handlerClock.start(); });
    highlighter = new TimedHighlighter(doc);
    QObject::connect(doc, &QTextDocument::contentsChange, doc, [&] {
        highlighter->handlerNanoseconds += highlighter->handlerClock.nsecsElapsed();
    });
    QApplication::processEvents();
    box.setText(text);

    RecolourShare share;
    std::vector<double> handler;
    std::vector<double> lines;
    share.keystroke = keystrokes(box, times,
                                 {{[&] { return highlighter->handlerNanoseconds; }, &handler},
                                  {[&] { return highlighter->lineNanoseconds; }, &lines}});
    share.handler = figures(handler);
    share.lines = figures(lines);
    share.wholeMs = timed([&] { highlighter->recolourAll(); });
    return share;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int times = argc > 2 ? std::max(2, std::atoi(argv[2])) : 200;
    const QString text = tokenText(lines);

    vextrel::rtbSyntax box;
    const double setTextMs = timed([&] { box.setText(text); });
    const qint64 colouredBefore = box.highlighter()->blocksColoured();
    const Figures typed = keystrokes(box, times);
    const double coloured = double(box.highlighter()->blocksColoured() - colouredBefore);

    std::vector<double> refresh;
    const double cpuBefore = vextrel::test::cpuSeconds();
    for (int k = 0; k < 10; ++k) {
        refresh.push_back(timed([&] {
            box.HighlightRefresh();
            QApplication::processEvents();
        }));
    }
    const Figures whole = figures(refresh, vextrel::test::cpuSeconds() - cpuBefore);

    QTextEdit bare;
    bare.setPlainText(text);
    const Figures bareTyped = keystrokes(bare, times);

    const RecolourShare share = recolourShare(text, times);

    vextrel::rtbSyntax oneLine;
    QString longLine;
    for (int i = 0; i < 16; ++i)
        longLine += QStringLiteral("INS  key   ( not numeric part ) ");
    oneLine.setText(longLine);
    const Figures lineTyped = keystrokes(oneLine, times);

    // The description line for a string key of 16 codes: the token text built
    // from the tables and shown, coloured, in a box as wide as the main
    // window's, repaint included.
    vextrel::KeyTables tables;
    tables.UnshiftedChars = "`1234567890-=qwertyuiop[]asdfghjkl;'zxcvbnm,./\\";
    tables.ShiftedChars = "~!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?|";
    tables.MakeCodeTable[43] = "a";
    tables.MakeCodeTable[55] = "Shift(L)";
    tables.MakeCodeTable[106] = "shift break";
    tables.MakeCodeTable[117] = "INS  key   ( not numeric part )";
    const std::int16_t codes[]
        = {55, 43, 43, 106, 117, 43, 55, 43, 106, 117, 43, 43, 117, 43, 55, 106};
    for (int slot = 1; slot <= vextrel::StringSlots; ++slot)
        tables.KeyTable[1].Codes[std::size_t(slot)] = codes[slot - 1];
    tables.KeyTable[1].IsString = true;
    vextrel::rtbSyntax description;
    description.resize(761, 57); // 11415 x 855 twips
    description.show();
    QApplication::processEvents();
    std::vector<double> described;
    const double cpuBeforeDescribing = vextrel::test::cpuSeconds();
    for (int k = 0; k < times; ++k) {
        described.push_back(timed([&] {
            const vextrel::Description d = vextrel::describeKey(tables, 1);
            description.setText(
                QString::fromLatin1(d.tokenText.data(), qsizetype(d.tokenText.size())));
            QApplication::processEvents();
        }));
    }
    const Figures describing
        = figures(described, vextrel::test::cpuSeconds() - cpuBeforeDescribing);

    std::printf("text: %d lines, %lld characters; setText with colouring %.1f ms\n", lines,
                static_cast<long long>(text.size()), setTextMs);
    std::printf("keystroke, token box (%d): median %.3f ms  p95 %.3f ms  max %.3f ms  cpu %.3f ms; "
                "lines recoloured per keystroke %.2f\n",
                times, typed.median, typed.p95, typed.max, typed.cpu, coloured / times);
    std::printf(
        "keystroke, QTextEdit without colouring: median %.3f ms  p95 %.3f ms  cpu %.3f ms\n",
        bareTyped.median, bareTyped.p95, bareTyped.cpu);
    std::printf("whole recolour (HighlightRefresh + repaint, 10): median %.1f ms  max %.1f ms  "
                "cpu %.1f ms\n",
                whole.median, whole.max, whole.cpu);
    std::printf("recolouring per keystroke, timed box (keystroke there: median %.3f ms): "
                "highlighter's change handler median %.3f ms (%.1f %% of the keystroke)  "
                "p95 %.3f ms  max %.3f ms; per-line colouring (highlightBlock) median %.3f ms  "
                "p95 %.3f ms; whole text recoloured without repaint %.1f ms\n",
                share.keystroke.median, share.handler.median,
                100 * share.handler.median / share.keystroke.median, share.handler.p95,
                share.handler.max, share.lines.median, share.lines.p95, share.wholeMs);
    std::printf("keystroke, token box, one line of %lld characters: median %.3f ms  p95 %.3f ms  "
                "cpu %.3f ms\n",
                static_cast<long long>(longLine.size()), lineTyped.median, lineTyped.p95,
                lineTyped.cpu);
    std::printf("string key description into the box (16 codes): median %.3f ms  p95 %.3f ms  "
                "cpu %.3f ms\n",
                describing.median, describing.p95, describing.cpu);
    return 0;
}
