/*
 * Lock editor. It is a non-modal KeyChoiceEditor over LockTable with positions 1 to LockCount. It
 * draws lock captions on the grid, names positions as locks, and sends a definition with
 * ProgramKeyLock using the entry's code and attribute indexes. Keys of the main block get a
 * pointing-hand cursor, and right Alt latches with its own token text.
 */
#include "ui/editors/keyboardlock.h"

#include "core/tables.h"
#include "link/keyboardlink.h"
#include "ui/editors/screenkey.h"
#include "ui/widgets/keygrid.h"

namespace vextrel {

namespace {

// Places are in twips. A new position may replace the held one while the editor is open, and
// buttonsInFrame puts Set, OK and Cancel inside the frame, so buttonsTop 840 lies within its 1575
// height.
const KeyChoiceEditor::Layout LockLayout = {
    .window = {.name = "KeyBoardLock",
               .caption = "KeyBoardLock",
               .size = {11880, 6945},
               .modality = Qt::NonModal, // beside the main window
               .arrangement = OnScreenKeyboard::Arrangement::KeyLock,
               .title = "KeyBoard Lock  Define ",
               .titleAt = {2160, 360},
               .frameTitle = "Setting Key",
               .frame = {1080, 5160, 6735, 1575},
               .newPositionWhileOpen = true,
               .offWithoutPosition = false,
               .positionPlace = {240, 840, 1680, 615}}, // left of Set, in the row of the buttons
    .label1At = {2400, 360},
    .buttonsInFrame = true,
    .setLeft = 2400,
    .okLeft = 3360,
    .cancelLeft = 4320,
    .buttonsTop = 840,
};

// The keys of the main block, which carry a pointer of their own here.
bool inMainBlock(int index)
{
    // Accepts indexes 1 to 13, 15 to 70, 86, 87 and 99 to 101; for example, 14 and 80 return
    // false.
    return (index >= 1 && index <= 13) || (index >= 15 && index <= 70) || index == 86 || index == 87
        || (index >= 99 && index <= 101);
}

} // namespace

KeyBoardLock::KeyBoardLock(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                           QWidget *parent)
    : KeyChoiceEditor(tables, link, dialogs, LockLayout, parent)
{
    // Index 0 is never in the main block, so its key keeps the default cursor.
    for (int index = 0; index < ScreenKeyCount; ++index) {
        if (inMainBlock(index))
            keyboard()->Command1(index)->setCursor(Qt::PointingHandCursor);
    }
}

int KeyBoardLock::positionCount() const
{
    return LockCount;
}

void KeyBoardLock::redrawGrid(KeyGrid &grid) const
{
    grid.redrawLockCaptions();
}

KeyDef &KeyBoardLock::entry(int position) const
{
    // The position indexes the table directly, with no range check here.
    return tables().LockTable[static_cast<std::size_t>(position)];
}

Status KeyBoardLock::program(int position)
{
    // Sends the code and attribute indexes exactly as the table holds them now.
    const KeyDef &def = entry(position);
    return link().ProgramKeyLock(tables(), position, def.CodeIndex, def.AttrIndex);
}

QString KeyBoardLock::positionName(int position) const
{
    return vextrel::positionName({GridPosition::Kind::Lock, position});
}

QString KeyBoardLock::latchText(Modifier m) const
{
    // Only right Alt differs from the base text.
    if (m == Modifier::AltR)
        return QStringLiteral("alt   make  (right)");
    return KeyChoiceEditor::latchText(m);
}

} // namespace vextrel
