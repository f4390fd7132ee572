/*
 * Single-key editor. It is an application-modal KeyChoiceEditor over KeyTable with positions 1 to
 * KeyCount. It redraws key captions on the grid and sends a definition with ProgramSingleKey using
 * the entry's code and attribute indexes.
 */
#include "ui/editors/keyboardsingle.h"

#include "core/tables.h"
#include "link/keyboardlink.h"
#include "ui/widgets/keygrid.h"

namespace vextrel {

namespace {

// The rest of the program waits while this editor is open, though a new position can still replace
// the held one. The buttons are placed in the window, so buttonsTop 6120 counts from the window
// top and falls within the frame's span from 5400 to 6855.
const KeyChoiceEditor::Layout SingleLayout = {
    .window = {.name = "KeyBoardSingle",
               .caption = "KeyBoardSingle",
               .size = {11880, 6990},
               .modality = Qt::ApplicationModal,
               .arrangement = OnScreenKeyboard::Arrangement::SingleKey,
               .title = "KeyBoard SingleKey Define",
               .titleAt = {2160, 480},
               .frameTitle = "Setting Key",
               .frame = {1080, 5400, 6735, 1455},
               .newPositionWhileOpen = true,
               .offWithoutPosition = false,
               .positionPlace = {240, 720, 1680, 615}}, // left of Set, in the row of the buttons
    .label1At = {2160, 240},
    .buttonsInFrame = false, // they lie over the frame, placed in the window
    .setLeft = 3240,
    .okLeft = 4200,
    .cancelLeft = 5160,
    .buttonsTop = 6120,
};

} // namespace

KeyBoardSingle::KeyBoardSingle(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                               QWidget *parent)
    : KeyChoiceEditor(tables, link, dialogs, SingleLayout, parent)
{
}

int KeyBoardSingle::positionCount() const
{
    return KeyCount;
}

void KeyBoardSingle::redrawGrid(KeyGrid &grid) const
{
    grid.redrawKeyCaptions();
}

KeyDef &KeyBoardSingle::entry(int position) const
{
    // The position indexes the table directly, with no range check here.
    return tables().KeyTable[static_cast<std::size_t>(position)];
}

Status KeyBoardSingle::program(int position)
{
    // Reads the entry as stored, which finish ensures by calling storeDefinition before program.
    const KeyDef &def = entry(position);
    return link().ProgramSingleKey(tables(), position, def.CodeIndex, def.AttrIndex);
}

} // namespace vextrel
