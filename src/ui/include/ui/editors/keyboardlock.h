#pragma once

#include "ui/editors/keychoiceeditor.h"

namespace vextrel {

// The key lock editor: defines key-lock position SetKey (1..6) as one code
// under one attribute state. Not modal: the host may open it again for
// another position while it is open (openFor), and must tell it when a
// whole-keyboard run begins and ends (runStateChanged) and close it as Cancel
// when it closes itself (cancel). OK and Set store into LockTable; Set then
// programs the position with ProgramKeyLock. When it closes the host's grid
// redraws the key-lock captions (KeyGrid::redrawLockCaptions), not the key
// captions.
class KeyBoardLock : public KeyChoiceEditor
{
    Q_OBJECT
public:
    KeyBoardLock(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                 QWidget *parent = nullptr);

    int positionCount() const override;
    void redrawGrid(KeyGrid &grid) const override;

protected:
    KeyDef &entry(int position) const override;
    Status program(int position) override;
    QString latchText(Modifier m) const override;
    QString positionName(int position) const override; // "Key lock 3"
};

} // namespace vextrel
