#pragma once

#include "ui/editors/editorwindow.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace vextrel {

struct KeyDef;
class rtbSyntax;

// The string key editor: defines key position SetKey (1..78) as a string of
// up to 16 codes. Application-modal.
//
// Every key click and every latch or release of a modifier button appends one
// code to KeyTable[SetKey].Codes and one token to the token text, which rtb1
// shows coloured. The editor works on the table entry directly: it takes the
// old codes out when it opens (keeping them as SavedCodes) and puts them back
// when it closes without OK or Set, so the old string is never shown.
//
// An open editor keeps its position (openFor brings it to the front for that
// position only, setSetKey refuses), because the codes it keeps for Cancel
// belong to it. Without a position it offers nothing to edit.
//
// When it closes the host's grid marks the string keys "String"
// (KeyGrid::markStringKeys); the other captions, the tooltips and the
// key-lock buttons stay.
class KeyBoardString : public EditorWindow
{
    Q_OBJECT
public:
    KeyBoardString(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                   QWidget *parent = nullptr);
    // An editor destroyed while open puts the old codes back unless the
    // string was stored, as closing does.
    ~KeyBoardString() override;

    int positionCount() const override;
    void redrawGrid(KeyGrid &grid) const override;

    // The slot the next code goes to: 1 after opening, at most 17.
    int NextSlot() const { return m_nextSlot; }
    // The token text right after the k-th code was appended (0..16; slot 0 is
    // always empty). Emptied when the editor opens; a slot at NextSlot or
    // above may still hold a text of a code taken back.
    QString SavedTexts(int k) const;
    // The codes the position held when the editor opened, slots 1..16, as
    // decimal text.
    QString SavedCodes(int slot) const;
    // True once OK or Set has kept the string in this opening.
    bool Stored() const { return storedThisOpening(); }

    // The token text in display forms, as Text1 holds it and rtb1 shows it.
    QString tokenText() const;

    rtbSyntax *rtb1() const { return m_rtb1; }
    QPlainTextEdit *Text1() const { return m_text1; }
    // Holds the pending token; never shown.
    QLabel *Label1() const { return m_label1; }
    // The count of codes used, "5/16", under the right end of rtb1.
    QLabel *codeCount() const { return m_codeCount; }

public slots:
    // Command200 "BACK": takes the last code back.
    void backClicked();
    // Command3 "CLS": takes every code back and releases every modifier.
    void clsClicked();

protected:
    void opening() override;
    bool holdsPosition() const override;
    // Warns, without refusing, when the string would leave a modifier held.
    bool readyToStore() override;
    void storeDefinition(int position) override;
    Status program(int position) override;
    QString notProgrammedText() const override;
    void closing() override;

private:
    // The table entry of SetKey.
    KeyDef &entry() const;
    // Keys and buttons act: a position's codes are held, nothing is being
    // sent and no whole-keyboard run is under way.
    bool editing() const;
    void keyClicked(int index);
    void modifierLatched(Modifier m);
    void modifierReleased(Modifier m);
    void setPending(const std::string &token, std::optional<int> code, std::string appended);
    void appendStep();
    void convertAndShow();
    void showCodeCount(); // "n/16" beside rtb1
    void takeBack();
    void restoreSavedCodes();

    QLabel *m_label1 = nullptr;
    rtbSyntax *m_rtb1 = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QLabel *m_codeCount = nullptr;

    int m_nextSlot = 1;
    std::string m_tokenText; // bytes, display forms applied after each step
    std::array<std::string, 17> m_savedTexts {};
    std::array<QString, 17> m_savedCodes {};
    // The pending token as Label1 holds it, and what a key click already knows
    // about it: its code (a key click adds its own remapped index, never one
    // looked up by name; -1 when the key has no code to add) and the token it
    // appends. Modifier tokens are looked up by name.
    std::optional<int> m_pendingCode;
    std::string m_pendingAppended;
    bool m_codesTaken = false; // the position's codes were saved and cleared
};

} // namespace vextrel
