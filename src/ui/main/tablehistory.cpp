/*
 * Keeps an undo history of snapshots of the key and lock tables together with the grid's key and
 * lock captions. record() is called after a change and pushes a Step holding the last state seen
 * and the state now; undo and redo write one of those snapshots back through apply() and emit
 * restored with the direction, whether the step was sent, and its position. m_seen always holds
 * the state the history believes is shown, so each new step starts from it. captionsRedrawn()
 * folds caption-only redraws into the neighbouring steps.
 */
#include "ui/main/tablehistory.h"

#include "core/tables.h"
#include "ui/widgets/keybutton.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace vextrel {

class TableHistory::Step : public QUndoCommand
{
public:
    Step(TableHistory &history, const QString &text, GridPosition position, State before,
         State after)
        : QUndoCommand(text)
        , m_history(history)
        , m_position(position)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void undo() override
    {
        m_history.apply(m_before);
        // The first argument is true for an undo and false for a redo.
        emit m_history.restored(true, m_sent, m_position);
    }

    void redo() override
    {
        // Pushed after the change was made: the first redo has nothing to do.
        if (m_pushed) {
            m_pushed = false;
            return;
        }
        m_history.apply(m_after);
        emit m_history.restored(false, m_sent, m_position);
    }

    void markSent() { m_sent = true; }
    // Captions redrawn while this step's state was shown.
    void takeCaptions(const State &state, bool afterSide)
    {
        State &side = afterSide ? m_after : m_before;
        // Captions are copied only onto a side whose tables match the redrawn state, so a step
        // with other table contents keeps its own captions.
        if (side.keys == state.keys && side.locks == state.locks) {
            side.keyCaptions = state.keyCaptions;
            side.lockCaptions = state.lockCaptions;
        }
    }

private:
    TableHistory &m_history;
    GridPosition m_position;
    State m_before;
    State m_after;
    bool m_sent = false;
    // Stays set until QUndoStack::push makes its one immediate redo call; every redo after that
    // applies m_after.
    bool m_pushed = true;
};

TableHistory::TableHistory(KeyTables &tables, KeyGrid &grid, QObject *parent)
    : QObject(parent)
    , m_tables(tables)
    , m_grid(grid)
    , m_stack(new QUndoStack(this))
{
    setObjectName(QStringLiteral("tableHistory"));
    m_stack->setObjectName(QStringLiteral("undoStack"));
    // This snapshot becomes the before side of the first recorded step.
    m_seen = current();
}

TableHistory::~TableHistory() = default;

TableHistory::State TableHistory::current() const
{
    State state;
    state.keys = m_tables.KeyTable;
    state.locks = m_tables.LockTable;
    for (int n = 1; n <= KeyCount; ++n)
        state.keyCaptions[static_cast<std::size_t>(n)] = m_grid.key(n)->text();
    for (int i = 1; i <= LockCount; ++i)
        state.lockCaptions[static_cast<std::size_t>(i)] = m_grid.lock(i)->text();
    return state;
}

void TableHistory::record(const QString &text, GridPosition position)
{
    State now = current();
    // The before side is m_seen, not a fresh read, because the change has already been made when
    // record() runs.
    auto *step = new Step(*this, text, position, m_seen, now);
    m_seen = std::move(now);
    m_stack->push(step);
}

void TableHistory::markLastSent()
{
    const int index = m_stack->index();
    // Index 0 means no step lies below the present state.
    if (index == 0)
        return;
    // Only ever the step just pushed: nothing can be undone while the
    // editor that stored it is open.
    const_cast<Step *>(static_cast<const Step *>(m_stack->command(index - 1)))->markSent();
}

void TableHistory::captionsRedrawn()
{
    State now = current();
    if (now.keys != m_seen.keys || now.locks != m_seen.locks)
        return; // not a redraw alone; the change is recorded by whoever made it
    m_seen = std::move(now);
    // The steps on either side of the present state show these captions
    // from now on.
    const int index = m_stack->index();
    if (index > 0)
        const_cast<Step *>(static_cast<const Step *>(m_stack->command(index - 1)))
            ->takeCaptions(m_seen, true);
    // A step at index exists only when there is something left to redo.
    if (index < m_stack->count())
        const_cast<Step *>(static_cast<const Step *>(m_stack->command(index)))
            ->takeCaptions(m_seen, false);
}

void TableHistory::apply(const State &state)
{
    m_tables.KeyTable = state.keys;
    m_tables.LockTable = state.locks;
    for (int n = 1; n <= KeyCount; ++n)
        m_grid.setKeyCaption(n, state.keyCaptions[static_cast<std::size_t>(n)]);
    for (int i = 1; i <= LockCount; ++i)
        m_grid.lock(i)->setText(state.lockCaptions[static_cast<std::size_t>(i)]);
    // Keeps the next recorded step's before side equal to what is now shown.
    m_seen = state;
}

} // namespace vextrel
