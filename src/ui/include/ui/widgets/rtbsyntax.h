#pragma once

#include <QSyntaxHighlighter>
#include <QTextEdit>

namespace vextrel {

// Colours token text one line (text block) at a time: shifted characters
// ("<A>") blue, key names and modifier tokens red, other words and the blanks
// and tabs between words black. Only a blank or a tab separates words, and a
// word ends at its line's end. Qt calls highlightBlock for the blocks an edit
// touched, so typing recolours the edited line and nothing else; the colours
// live in the text layout, never in the document, so colouring neither moves
// the selection nor enters the undo history.
class TokenHighlighter : public QSyntaxHighlighter
{
public:
    explicit TokenHighlighter(QTextDocument *document);

    // Recolours every line at a cost linear in the length of the text.
    void recolourAll();

    // How many blocks have been coloured so far.
    qint64 blocksColoured() const { return m_blocksColoured; }

protected:
    void highlightBlock(const QString &text) override;

private:
    qint64 m_blocksColoured = 0;
};

// The text box for token text, used for the string being built in the string
// key editor and for a string key in the main window's description line. A
// plain-text QTextEdit; everything but the colouring, the Tab key and the
// clamped selection is QTextEdit's own behaviour under its own names.
class rtbSyntax : public QTextEdit
{
    Q_OBJECT

public:
    explicit rtbSyntax(QWidget *parent = nullptr);

    // Recolours the whole text; the selection stays as it was. Raises Change
    // once, as setting the text does, although the text stays the same.
    void HighlightRefresh();

    // Replaces the text, always as plain text (QTextEdit::setText would take
    // "<A> b" for markup) and recolours all of it.
    void setText(const QString &text);

    // Selects length characters from start; a start or an end past the end of
    // the text stands at the end, so setSelection(size, 1) puts the caret
    // after the last character. The caret is kept visible.
    void setSelection(int start, int length);
    int selStart() const;
    int selLength() const;

    TokenHighlighter *highlighter() const { return m_highlighter; }

signals:
    // The text changed: typed, pasted or set by the host.
    void Change();
    // A key is pressed, before the box acts on it. keyCode is a Qt::Key,
    // shift the modifiers; a handler that sets keyCode to 0 cancels the key.
    void KeyDown(int &keyCode, Qt::KeyboardModifiers &shift);

protected:
    bool event(QEvent *event) override;

private:
    TokenHighlighter *m_highlighter;
};

} // namespace vextrel
