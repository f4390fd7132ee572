#pragma once

#include "core/keydef.h"
#include "core/tables.h"
#include "ui/widgets/keygrid.h"

#include <QObject>
#include <QString>

#include <array>

class QUndoStack;

namespace vextrel {

struct KeyTables;

// The undo history of the key and key-lock tables: every change to them (an
// editor's OK or Set, a paste, a file read) is one step of a QUndoStack.
//
// A step holds the whole of both tables and the 84 grid captions as they
// were before and after it, so that undoing and redoing bring back exactly
// what the window showed then (the captions depend on how they were drawn:
// an editor, a paste or a file read each draws its own way). The history
// keeps the state it last saw; captions redrawn without a change to the
// tables (an editor closing) are taken into it by captionsRedrawn().
//
// Undo and redo change the tables and the captions and send nothing.
class TableHistory : public QObject
{
    Q_OBJECT
public:
    // What the tables and the grid hold at one point.
    struct State
    {
        decltype(KeyTables::KeyTable) keys {};
        decltype(KeyTables::LockTable) locks {};
        std::array<QString, KeyCount + 1> keyCaptions {}; // 1..78
        std::array<QString, LockCount + 1> lockCaptions {}; // 1..6
        friend bool operator==(const State &, const State &) = default;
    };

    TableHistory(KeyTables &tables, KeyGrid &grid, QObject *parent);
    ~TableHistory() override;

    QUndoStack &stack() const { return *m_stack; }

    // The tables (and perhaps the captions) have just changed at position:
    // one step, named text, from the state last seen to the present one.
    void record(const QString &text, GridPosition position);
    // The change just recorded was also sent to the keyboard (Set).
    void markLastSent();
    // The grid's captions were redrawn and the tables did not change.
    void captionsRedrawn();

    // What the tables and the grid hold now.
    State current() const;

signals:
    // An undo (undone true) or a redo brought back an earlier state. sent:
    // the step had been sent to the keyboard at position, which therefore
    // still holds what was sent.
    void restored(bool undone, bool sent, GridPosition position);

private:
    class Step;
    void apply(const State &state);

    KeyTables &m_tables;
    KeyGrid &m_grid;
    QUndoStack *m_stack = nullptr;
    State m_seen; // the state after the last step done, undone or redone
};

} // namespace vextrel
