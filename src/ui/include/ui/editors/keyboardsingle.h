#pragma once

#include "ui/editors/keychoiceeditor.h"

namespace vextrel {

// The single key editor: defines key position SetKey (1..78) as one code
// under one attribute state. Application-modal. OK and Set store into
// KeyTable; Set then programs the key with ProgramSingleKey. When it closes
// the host's grid redraws the key captions (KeyGrid::redrawKeyCaptions), not
// the key-lock captions and not the tooltips.
class KeyBoardSingle : public KeyChoiceEditor
{
    Q_OBJECT
public:
    KeyBoardSingle(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                   QWidget *parent = nullptr);

    int positionCount() const override;
    void redrawGrid(KeyGrid &grid) const override;

protected:
    KeyDef &entry(int position) const override;
    Status program(int position) override;
};

} // namespace vextrel
