#include "ui/editors/keychoiceeditor.h"

#include "core/tables.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/widgets/userdialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

namespace vextrel {

namespace {

constexpr int NullKey = 0; // "NULL"
constexpr int ApostropheKey = 53; // "'"
constexpr int ExtendedFirst = 88; // keypad Enter ...
constexpr int ExtendedLast = 102; // ... to keypad "/": the E0 keys
constexpr int PrintScreenKey = 103;
constexpr int PauseKey = 104;
constexpr int AltPrintScreenCode = 114; // what Print Screen sends under Alt

// Attribute states (rows of the attribute tables).
constexpr int AttrNormal = 0;
constexpr int AttrCtrl = 1;
constexpr int AttrAltLeft = 3;
constexpr int AttrAltRight = 4;
constexpr int AttrPrintScreen = 6;
constexpr int AttrPause = 7;
constexpr int AttrExtended = 8;
constexpr int AttrNullKey = 9;

constexpr int Label1Width = 2655;
constexpr int Label1Height = 375;

// What a modifier button chooses on its own.
struct LatchChoice
{
    int code;
    int attr;
    const char *label; // shown when it latches
    const char *releaseLabel; // shown when the user releases it
};

const std::array<LatchChoice, ModifierCount> LatchChoices = {{
    {55, AttrNormal, "Shift(L)", "shift break"},
    {66, AttrNormal, "Shift(R)", "shift break"},
    {68, AttrNormal, "Ctrl(L)", "ctrl  break"},
    {87, AttrExtended, "Ctrl(R)", "ctrl  break"},
    {69, AttrNormal, "Alt(L)", "alt   break (left)"},
    {86, AttrExtended, "Alt(R)", "alt   break (right)"},
}};

const LatchChoice &latchChoice(Modifier m)
{
    return LatchChoices[static_cast<std::size_t>(m)];
}

// Two or three modifier kinds latched together choose a combined state,
// whatever the key chose.
struct Combination
{
    bool shift, ctrl, altLeft, altRight;
    int attr;
};

const Combination Combinations[] = {
    {true, true, false, false, 10}, {false, true, true, false, 11}, {true, false, true, false, 12},
    {true, true, true, false, 13},  {false, true, false, true, 14}, {true, false, false, true, 15},
    {true, true, false, true, 16},
};

QString attrText(int attr)
{
    return QStringLiteral("%1").arg(attr, 2, 10, QLatin1Char('0'));
}

} // namespace

KeyChoiceEditor::KeyChoiceEditor(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                                 const Layout &layout, QWidget *parent)
    : EditorWindow(tables, link, dialogs, layout.window, parent)
{
    // Plain text without a buddy: "&" shows as one ampersand, never as a
    // mnemonic marker.
    m_label1 = new QLabel(frame1());
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setGeometry(
        twipsRect(layout.label1At.x(), layout.label1At.y(), Label1Width, Label1Height));
    m_label1->setFont(classicFont(13.5, true));
    setDisplayColours(m_label1, QColor(0, 255, 0));

    QWidget *buttonParent = layout.buttonsInFrame ? static_cast<QWidget *>(frame1()) : this;
    QToolButton *set = commandButton(
        "Command2", QStringLiteral("Set"), QStringLiteral("Set It Immediately"),
        QStyle::SP_DialogApplyButton, layout.setLeft, layout.buttonsTop, buttonParent);
    QToolButton *ok = commandButton(
        "Command3", QStringLiteral("OK"), QStringLiteral("When Program All Will Set It"),
        QStyle::SP_DialogOkButton, layout.okLeft, layout.buttonsTop, buttonParent);
    QToolButton *cancelButton = commandButton("Command4", QStringLiteral("Cancel"),
                                              QStringLiteral("Exit"), QStyle::SP_DialogCancelButton,
                                              layout.cancelLeft, layout.buttonsTop, buttonParent);
    setCommands(ok, set, cancelButton);

    connect(keyboard(), &OnScreenKeyboard::keyClicked, this, &KeyChoiceEditor::keyClicked);
    connect(keyboard(), &OnScreenKeyboard::modifierLatched, this,
            &KeyChoiceEditor::modifierLatched);
    connect(keyboard(), &OnScreenKeyboard::modifierReleased, this,
            &KeyChoiceEditor::modifierReleased);
}

KeyChoiceEditor::~KeyChoiceEditor() = default;

QString KeyChoiceEditor::latchText(Modifier m) const
{
    return QString::fromLatin1(latchChoice(m).label);
}

// Every opening starts with nothing chosen; the position's present
// definition is not shown.
void KeyChoiceEditor::opening()
{
    m_selectedCode.clear();
    m_selectedAttr.clear();
    m_label1->clear();
}

void KeyChoiceEditor::keyClicked(int index)
{
    const OnScreenKeyboard &k = *keyboard();
    const bool shift = k.shiftLatched();
    const bool ctrl = k.ctrlLatched();
    const bool alt = k.AltLLatched() || k.AltRLatched();

    // The latched modifiers first, then the keys that have a state of their own.
    int attr = AttrNormal;
    if (shift)
        attr = AttrShift;
    else if (ctrl)
        attr = AttrCtrl;
    else if (k.AltLLatched())
        attr = AttrAltLeft;
    else if (k.AltRLatched())
        attr = AttrAltRight;
    if (index == PrintScreenKey)
        attr = AttrPrintScreen;
    else if (index == PauseKey)
        attr = ctrl ? AttrPrintScreen : AttrPause;
    else if (index >= ExtendedFirst && index <= ExtendedLast)
        attr = AttrExtended;
    else if (index == NullKey)
        attr = AttrNullKey;

    int code = index;
    if (alt && (index == PrintScreenKey || index == PauseKey)) {
        attr = AttrPrintScreen;
        code = index == PrintScreenKey ? AltPrintScreenCode : PauseKey;
    }
    m_selectedCode = QString::number(code);
    m_selectedAttr = attrText(attr);

    // The name of the key clicked, also where another code is stored
    // (Print Screen under Alt shows "Print Screen").
    QString label = latin1Text(k.shiftedName(index));
    if (shift && index == ApostropheKey)
        label = QStringLiteral("\"\"");
    m_label1->setText(label);
}

void KeyChoiceEditor::modifierLatched(Modifier m)
{
    const LatchChoice &choice = latchChoice(m);
    m_label1->setText(latchText(m));
    m_selectedCode = QString::number(choice.code);
    m_selectedAttr = attrText(choice.attr);
}

// Nothing is chosen after a release until a key or a modifier is clicked.
void KeyChoiceEditor::modifierReleased(Modifier m)
{
    m_selectedCode.clear();
    m_label1->setText(QString::fromLatin1(latchChoice(m).releaseLabel));
}

void KeyChoiceEditor::applyCombinationRule()
{
    const OnScreenKeyboard &k = *keyboard();
    for (const Combination &c : Combinations) {
        if (c.shift == k.shiftLatched() && c.ctrl == k.ctrlLatched() && c.altLeft == k.AltLLatched()
            && c.altRight == k.AltRLatched()) {
            m_selectedAttr = attrText(c.attr);
            return;
        }
    }
}

// The latched combination counts over whatever was chosen; without a code
// there is nothing to store.
bool KeyChoiceEditor::readyToStore()
{
    applyCombinationRule();
    if (m_selectedCode.isEmpty() || m_selectedAttr.isEmpty()) {
        dialogs().message(this, programTitle(), QStringLiteral("No input"));
        return false;
    }
    return EditorWindow::readyToStore();
}

// One code under one state; the entry's string codes and text stay.
void KeyChoiceEditor::storeDefinition(int position)
{
    KeyDef &def = entry(position);
    def.CodeIndex = static_cast<std::int16_t>(m_selectedCode.toInt());
    def.AttrIndex = static_cast<std::int16_t>(m_selectedAttr.toInt());
    def.IsString = false;
    def.KeyNo = static_cast<std::int16_t>(position);
}

QString KeyChoiceEditor::notProgrammedText() const
{
    return tr("The definition is stored, but the keyboard was not programmed.");
}

// Closing leaves nothing chosen.
void KeyChoiceEditor::closing()
{
    m_selectedCode.clear();
    m_label1->clear();
}

} // namespace vextrel
