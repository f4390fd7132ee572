#include "ui/widgets/rtbsyntax.h"

#include "core/tokentext.h"
#include "ui/common/classicstyle.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace vextrel {

namespace {

const QColor ShiftedCharColour(0, 0, 255);
const QColor KeyNameColour(255, 0, 0);
const QColor OtherColour(0, 0, 0);
const QColor SeparatorColour(0, 0, 0);

WordClass classify(QStringView word)
{
    // The list entries are short ASCII; anything else is an other word. The
    // check comes before any conversion so that no character outside ASCII
    // can turn into one inside it ("<€>" into "<?>").
    std::array<char, 16> bytes;
    if (word.size() > static_cast<qsizetype>(bytes.size()))
        return WordClass::Other;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c > 0x7f)
            return WordClass::Other;
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return ClassifyWord(std::string_view(bytes.data(), static_cast<std::size_t>(word.size())));
}

const QColor &colourOf(WordClass cls)
{
    switch (cls) {
    case WordClass::ShiftedChar:
        return ShiftedCharColour;
    case WordClass::KeyName:
        return KeyNameColour;
    case WordClass::Other:
        break;
    }
    return OtherColour;
}

// The colours of one line, as format ranges: every word in its class's
// colour, every blank and tab as a separator; neighbours of one colour merge.
QList<QTextLayout::FormatRange> lineFormats(const QString &text)
{
    QList<QTextLayout::FormatRange> ranges;
    const auto colour = [&ranges](qsizetype start, qsizetype length, const QColor &c) {
        if (!ranges.isEmpty()) {
            QTextLayout::FormatRange &last = ranges.last();
            if (last.start + last.length == start && last.format.foreground().color() == c) {
                last.length += int(length);
                return;
            }
        }
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(length);
        range.format.setForeground(c);
        ranges.append(range);
    };

    qsizetype wordStart = -1;
    const auto closeWord = [&](qsizetype end) {
        if (wordStart < 0)
            return;
        const QStringView word = QStringView(text).sliced(wordStart, end - wordStart);
        colour(wordStart, word.size(), colourOf(classify(word)));
        wordStart = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t') {
            closeWord(i);
            colour(i, 1, SeparatorColour);
        } else if (c == QChar::LineSeparator) {
            // A line break inside the paragraph (Shift+Enter) ends the word
            // like the end of a line; it has no colour of its own.
            closeWord(i);
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
    closeWord(text.size());
    return ranges;
}

bool isTabKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

} // namespace

TokenHighlighter::TokenHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void TokenHighlighter::highlightBlock(const QString &text)
{
    ++m_blocksColoured;
    for (const QTextLayout::FormatRange &range : lineFormats(text))
        setFormat(range.start, range.length, range.format);
}

void TokenHighlighter::recolourAll()
{
    // QSyntaxHighlighter::rehighlight() tells the document layout of every
    // block on its own, and each of those relayouts every block below it:
    // quadratic in the number of lines. Here the formats go straight into the
    // block layouts and the layout hears of the change once.
    QTextDocument *doc = document();
    if (!doc)
        return;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        if (!layout->preeditAreaText().isEmpty()) {
            // Text being composed by an input method keeps its own formats;
            // Qt's own path for one block knows how to leave them alone.
            rehighlightBlock(block);
            continue;
        }
        ++m_blocksColoured;
        layout->setFormats(lineFormats(block.text()));
    }
    doc->markContentsDirty(0, doc->characterCount());
}

rtbSyntax::rtbSyntax(QWidget *parent)
    : QTextEdit(parent)
    , m_highlighter(new TokenHighlighter(document()))
{
    // Pasted or dropped text comes in as plain text; the colours are ours.
    setAcceptRichText(false);
    // The word colours are fixed (blue, red, black), so the box's are too:
    // black text on a white base, not the desktop's base, which a dark
    // colour scheme makes dark grey.
    setPalette(classicPalette());
    connect(this, &QTextEdit::textChanged, this, &rtbSyntax::Change);
}

void rtbSyntax::HighlightRefresh()
{
    // The colours live in the text layout only: the cursor, and so the
    // selection, is not touched.
    m_highlighter->recolourAll();
    emit Change();
}

void rtbSyntax::setText(const QString &text)
{
    setPlainText(text);
}

void rtbSyntax::setSelection(int start, int length)
{
    const qint64 end = std::max(0, document()->characterCount() - 1);
    const qint64 from = std::clamp<qint64>(start, 0, end);
    const qint64 to = std::clamp<qint64>(from + std::max(0, length), from, end);
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

int rtbSyntax::selStart() const
{
    return textCursor().selectionStart();
}

int rtbSyntax::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

bool rtbSyntax::event(QEvent *event)
{
    // Handled here rather than in keyPressEvent: Qt moves the focus on Tab
    // before keyPressEvent would see it, and the host hears of every key
    // before the box acts on it.
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        int keyCode = keyEvent->key();
        Qt::KeyboardModifiers shift = keyEvent->modifiers();
        emit KeyDown(keyCode, shift);
        if (keyCode == 0) {
            keyEvent->accept();
            return true;
        }
        // Tab types a tab character and keeps the focus here; in a read-only
        // box it moves the focus as usual.
        if (isTabKey(keyCode) && !isReadOnly()) {
            insertPlainText(QStringLiteral("\t"));
            keyEvent->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

} // namespace vextrel
