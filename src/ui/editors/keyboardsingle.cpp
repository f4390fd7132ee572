#include "ui/editors/keyboardsingle.h"

#include "core/tables.h"
#include "link/keyboardlink.h"

namespace vextrel {

namespace {

const KeyChoiceEditor::Layout SingleLayout = [] {
    KeyChoiceEditor::Layout l {};
    l.caption = "KeyBoardSingle";
    l.width = 11880;
    l.height = 6990;
    l.title = "KeyBoard SingleKey Define";
    l.titleLeft = 2160;
    l.titleTop = 480;
    l.frameLeft = 1080;
    l.frameTop = 5400;
    l.frameWidth = 6735;
    l.frameHeight = 1455;
    l.label1Left = 2160;
    l.label1Top = 240;
    // The buttons lie over the frame, placed in the window.
    l.buttonsInFrame = false;
    l.setLeft = 3240;
    l.okLeft = 4200;
    l.cancelLeft = 5160;
    l.buttonsTop = 6120;
    l.arrangement = OnScreenKeyboard::Arrangement::SingleKey;
    return l;
}();

} // namespace

KeyBoardSingle::KeyBoardSingle(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                               QWidget *parent)
    : KeyChoiceEditor(tables, link, dialogs, SingleLayout, parent)
{
    setWindowModality(Qt::ApplicationModal);
}

int KeyBoardSingle::positionCount() const
{
    return KeyCount;
}

void KeyBoardSingle::store(int position, int codeIndex, int attrIndex)
{
    KeyDef &def = tables().KeyTable[static_cast<std::size_t>(position)];
    def.CodeIndex = static_cast<std::int16_t>(codeIndex);
    def.AttrIndex = static_cast<std::int16_t>(attrIndex);
    def.IsString = false;
    def.KeyNo = static_cast<std::int16_t>(position);
}

Status KeyBoardSingle::program(int position)
{
    const KeyDef &def = tables().KeyTable[static_cast<std::size_t>(position)];
    return link().ProgramSingleKey(tables(), position, def.CodeIndex, def.AttrIndex);
}

} // namespace vextrel
