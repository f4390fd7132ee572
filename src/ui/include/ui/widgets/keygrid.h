#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>

#include <array>
#include <vector>

class QGroupBox;
class QWidget;

namespace vextrel {

struct KeyTables;
class KeyButton;

// A place on the grid: one of the 78 key positions or one of the 6 key-lock
// positions.
struct GridPosition
{
    enum class Kind { Key, Lock };
    Kind kind = Kind::Key;
    int number = 0; // 1..78 for a key, 1..6 for a key-lock position

    bool isLock() const { return kind == Kind::Lock; }
    friend bool operator==(const GridPosition &, const GridPosition &) = default;
};

// "Key 40" or "Key lock 3": how the editors and the status line name a
// position.
QString positionName(GridPosition position);

// The keyboard as the windows show it: the 78 key buttons (Command2_1 ..
// Command2_78) in the frame Frame1 and the 6 key-lock buttons (Cmd3_1 ..
// Cmd3_6) in the frame Frame2, titled "KEY LOCK". It captions them from the
// tables, switches them on and off, lights keys for the key tester, and
// reports what the user does on them by position, so that a window connects
// to the grid rather than to 84 buttons.
//
// The grid is not a widget of its own: its two frames lie apart in the host
// (the key lock at the top right, beside whatever the host puts at the top
// left) and are the host's children, in the host's tab order where the grid
// was built. The grid object is a child of the host as well, created before
// the frames, so it never outlives its buttons.
//
// The keyboard moves over the buttons as over the picture they make: Tab and
// Backtab go through the 78 keys by number and then the 6 key-lock
// positions; the arrow keys move one button in their direction. On the grid
// (6 rows of 13) Left and Right stay in the row and Up and Down in the
// column, stopping at the edges. The key lock lies above the grid's right
// half, so Up from the top row goes to the key-lock button nearest above
// and Down from the key lock to the top-row key nearest below (by their
// centres; of two as near the right-hand one); Left and Right move along the
// key lock, stopping at its ends, and Up there stays.
class KeyGrid : public QObject
{
    Q_OBJECT
public:
    // Builds the frames and the buttons in host, captioned from tables (which
    // must outlive the grid) only when refreshAll() is first called.
    KeyGrid(const KeyTables &tables, QWidget *host);
    ~KeyGrid() override;

    // Key button n (1..78) and key-lock button i (1..6); null outside.
    KeyButton *key(int n) const;
    KeyButton *lock(int i) const;
    KeyButton *button(GridPosition position) const;
    QGroupBox *keyFrame() const { return m_keyFrame; }
    QGroupBox *lockFrame() const { return m_lockFrame; }

    // ---- Captions ----
    // Every key button captioned as keyButtonCaption says, with its number
    // as the tooltip, every key-lock button as lockButtonCaption says, and
    // the caption sizes of both frames fitted again. What the window does
    // when it is built and after a file was read.
    void refreshAll();
    // Every key button captioned as keyButtonCaption says ("String" for a
    // string key); the tooltips and the key-lock buttons stay as they are.
    // What follows the single key editor.
    void redrawKeyCaptions();
    // Every key-lock button captioned as lockEditorCaption says; the key
    // buttons stay as they are. What follows the key lock editor.
    void redrawLockCaptions();
    // "String" on the button of every string key; the other captions, the
    // tooltips and the key-lock buttons stay as they are. What follows the
    // string key editor.
    void markStringKeys();
    // One key's caption, as a paste puts the copied one on it.
    void setKeyCaption(int n, const QString &caption);
    // The caption of key n as the user sees it ("&&" as "&"); empty outside.
    QString shownKeyCaption(int n) const;

    // ---- The keyboard ----
    // The position an arrow key (Qt::Key_Left, _Right, _Up, _Down) moves to
    // from position, as described above; position itself at an edge.
    GridPosition neighbour(GridPosition position, Qt::Key arrow) const;
    // What a screen reader says about a button besides its caption: "Key n"
    // or "Key lock position i", followed by description when it is not
    // empty.
    void setSpokenDescription(GridPosition position, const QString &description);

    // ---- Enabling and lighting ----
    // Every key and key-lock button on or off (off while the keyboard is
    // being programmed).
    void setButtonsEnabled(bool enabled);
    // The key buttons' faces: the positions in lit (sorted) red, every other
    // key white. Only the buttons whose face changes are repainted.
    void lightKeys(const std::vector<int> &lit);
    // Every key white again.
    void unlightKeys() { lightKeys({}); }
    // The face of a key button that is not lit, and of one that is.
    static QColor keyFace() { return QColor(255, 255, 255); }
    static QColor litKeyFace() { return QColor(255, 0, 0); }

signals:
    // A press of a mouse button (or its keyboard equivalent, then
    // fromKeyboard) on a position's button; globalPos is where a popup
    // belongs, in screen coordinates.
    void pressedWith(GridPosition position, Qt::MouseButton button, const QPoint &globalPos,
                     bool fromKeyboard);
    // A click on a position's button (the accessibility tools' "press").
    void clicked(GridPosition position);
    // The pointer moved over a position's button (no mouse button held).
    void pointerOver(GridPosition position);
    // A position's button took the keyboard focus from the keyboard (Tab,
    // Backtab, an arrow key, a shortcut) or from the program; not when a
    // mouse press, a closing popup or the window's activation gave it back.
    void focused(GridPosition position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildKeyFrame(QWidget *host);
    void buildLockFrame(QWidget *host);
    void connectButton(KeyButton *button, GridPosition position);
    GridPosition positionOf(const QObject *button) const;
    // The horizontal centre of a position's button, in the host's coordinates.
    int centreX(GridPosition position) const;

    const KeyTables &m_tables;
    QGroupBox *m_keyFrame = nullptr;
    QGroupBox *m_lockFrame = nullptr;
    std::array<KeyButton *, 79> m_keys {}; // 1..78
    std::array<KeyButton *, 7> m_locks {}; // 1..6
    bool m_switching = false; // inside setButtonsEnabled
};

} // namespace vextrel
