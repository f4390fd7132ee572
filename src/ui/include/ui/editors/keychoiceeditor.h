#pragma once

#include "ui/editors/editorwindow.h"

#include <QString>

class QLabel;

namespace vextrel {

struct KeyDef;

// What the single key and key lock editors share: one code under one
// attribute state chosen on the on-screen keyboard, then OK (store it), Set
// (store it and program the position at once) or Cancel. Label1 shows the
// choice.
class KeyChoiceEditor : public EditorWindow
{
    Q_OBJECT
public:
    // The window and where the editor's own controls lie (twips).
    struct Layout
    {
        Window window;
        QPoint label1At; // within the frame
        bool buttonsInFrame; // false: the button positions are the window's
        int setLeft, okLeft, cancelLeft, buttonsTop;
    };

    ~KeyChoiceEditor() override;

    // The choice as decimal text: SelectedCode "0".."104" or "114", empty
    // when nothing is chosen; SelectedAttr "00".."09" or "10".."16".
    QString SelectedCode() const { return m_selectedCode; }
    QString SelectedAttr() const { return m_selectedAttr; }

    QLabel *Label1() const { return m_label1; }

protected:
    KeyChoiceEditor(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                    const Layout &layout, QWidget *parent);

    // The table entry of position (1..positionCount()).
    virtual KeyDef &entry(int position) const = 0;
    // What Label1 shows when a modifier button latches.
    virtual QString latchText(Modifier m) const;

    void opening() override;
    bool readyToStore() override;
    void storeDefinition(int position) override;
    QString notProgrammedText() const override;
    void closing() override;

private:
    void keyClicked(int index);
    void modifierLatched(Modifier m);
    void modifierReleased(Modifier m);
    void applyCombinationRule();

    QLabel *m_label1 = nullptr;
    QString m_selectedCode;
    QString m_selectedAttr;
};

} // namespace vextrel
