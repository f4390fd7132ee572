#include "ui/editors/keyboardlock.h"

#include "core/tables.h"
#include "link/keyboardlink.h"
#include "ui/editors/screenkey.h"

namespace vextrel {

namespace {

const KeyChoiceEditor::Layout LockLayout = [] {
    KeyChoiceEditor::Layout l {};
    l.caption = "KeyBoardLock";
    l.width = 11880;
    l.height = 6945;
    l.title = "KeyBoard Lock  Define ";
    l.titleLeft = 2160;
    l.titleTop = 360;
    l.frameLeft = 1080;
    l.frameTop = 5160;
    l.frameWidth = 6735;
    l.frameHeight = 1575;
    l.label1Left = 2400;
    l.label1Top = 360;
    l.buttonsInFrame = true;
    l.setLeft = 2400;
    l.okLeft = 3360;
    l.cancelLeft = 4320;
    l.buttonsTop = 840;
    l.arrangement = OnScreenKeyboard::Arrangement::KeyLock;
    return l;
}();

// The keys of the main block, which carry a pointer of their own here.
bool inMainBlock(int index)
{
    return (index >= 1 && index <= 13) || (index >= 15 && index <= 70) || index == 86 || index == 87
        || (index >= 99 && index <= 101);
}

} // namespace

KeyBoardLock::KeyBoardLock(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                           QWidget *parent)
    : KeyChoiceEditor(tables, link, dialogs, LockLayout, parent)
{
    setWindowModality(Qt::NonModal);
    for (int index = 0; index < ScreenKeyCount; ++index) {
        if (inMainBlock(index))
            keyboard()->Command1(index)->setCursor(Qt::PointingHandCursor);
    }
}

int KeyBoardLock::positionCount() const
{
    return LockCount;
}

void KeyBoardLock::store(int position, int codeIndex, int attrIndex)
{
    KeyDef &def = tables().LockTable[static_cast<std::size_t>(position)];
    def.CodeIndex = static_cast<std::int16_t>(codeIndex);
    def.AttrIndex = static_cast<std::int16_t>(attrIndex);
    def.IsString = false;
    def.KeyNo = static_cast<std::int16_t>(position);
}

Status KeyBoardLock::program(int position)
{
    const KeyDef &def = tables().LockTable[static_cast<std::size_t>(position)];
    return link().ProgramKeyLock(tables(), position, def.CodeIndex, def.AttrIndex);
}

QString KeyBoardLock::latchText(Modifier m) const
{
    if (m == Modifier::AltR)
        return QStringLiteral("alt   make  (right)");
    return KeyChoiceEditor::latchText(m);
}

} // namespace vextrel
