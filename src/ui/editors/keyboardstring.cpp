#include "ui/editors/keyboardstring.h"

#include "core/modifiers.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/keyboardlink.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/screenkey.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/rtbsyntax.h"
#include "ui/widgets/userdialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

namespace vextrel {

namespace {

constexpr int NullKey = 0;
constexpr int ButtonsTop = 1080; // in the frame

// An open editor keeps its position: the codes it keeps for Cancel belong to
// it. Without a position there is nothing to edit.
const EditorWindow::Window StringWindow = {
    .name = "KeyBoardString",
    .caption = "SetKeyBoardString",
    .size = {11880, 7065},
    .modality = Qt::ApplicationModal,
    .arrangement = OnScreenKeyboard::Arrangement::StringKey,
    .title = "KeyBoard String Define ",
    .titleAt = {1800, 240},
    .frameTitle = "Setting Key String",
    .frame = {120, 5040, 8895, 1935},
    .newPositionWhileOpen = false,
    .offWithoutPosition = true,
    // Left of BACK, in the row of the buttons.
    .positionPlace = {240, ButtonsTop, 1680, 615},
};

// What a modifier button adds to a string, by Modifier. The make code's index
// is what BACK recognises; the tokens are looked up by name like any other.
struct ModifierTokens
{
    int makeCode;
    const char *latchName;
    const char *releaseName;
};

const std::array<ModifierTokens, ModifierCount> Tokens = {{
    {55, "Shift(L)", "shift break"},
    {66, "Shift(R)", "shift break"},
    {68, "Ctrl(L)", "ctrl  break"},
    {87, "Ctrl(R)", "ctrl  break"},
    {69, "Alt(L)", "alt   break (left)"},
    {109, "alt   make  (right)", "alt   break (right)"},
}};

const ModifierTokens &tokensOf(Modifier m)
{
    return Tokens[static_cast<std::size_t>(m)];
}

// The modifier whose make code is code, if any.
std::optional<Modifier> latchedBy(int code)
{
    for (int k = 0; k < ModifierCount; ++k) {
        if (Tokens[static_cast<std::size_t>(k)].makeCode == code)
            return static_cast<Modifier>(k);
    }
    return std::nullopt;
}

} // namespace

KeyBoardString::KeyBoardString(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                               QWidget *parent)
    : EditorWindow(tables, link, dialogs, StringWindow, parent)
{
    // The pending token; the string itself shows in rtb1.
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setGeometry(twipsRect(1800, 120, 3615, 375));
    setDisplayColours(m_label1, QColor(0, 255, 0));
    m_label1->hide();

    // The token text, under rtb1 and never shown.
    m_text1 = new QPlainTextEdit(frame1());
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(240, 240, 5775, 495));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setReadOnly(true);
    m_text1->hide();

    m_rtb1 = new rtbSyntax(frame1());
    m_rtb1->setObjectName(QStringLiteral("rtb1"));
    m_rtb1->setGeometry(twipsRect(240, 240, 8535, 735));
    QFont tokenFont;
    tokenFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                           QStringLiteral("DejaVu Sans Mono")});
    tokenFont.setStyleHint(QFont::TypeWriter);
    tokenFont.setFixedPitch(true);
    tokenFont.setPointSizeF(9.75);
    m_rtb1->setFont(tokenFont);
    m_rtb1->setLineWrapMode(QTextEdit::NoWrap);
    // The string is built with the keys and buttons only: text typed here
    // would never reach the table. The user can still focus, select and
    // copy it.
    m_rtb1->setReadOnly(true);
    m_rtb1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_rtb1->setFocusPolicy(Qt::StrongFocus);

    // Beside the layout's controls: right of Cancel, under rtb1's right end.
    m_codeCount = new QLabel(frame1());
    m_codeCount->setObjectName(QStringLiteral("codeCount"));
    m_codeCount->setTextFormat(Qt::PlainText);
    m_codeCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_codeCount->setFont(classicFont(9.75, true));
    m_codeCount->setGeometry(twipsRect(6735, ButtonsTop, 2040, 615));
    m_codeCount->setToolTip(
        tr("Codes in the string, of the %1 a string key holds").arg(StringSlots));

    QToolButton *plus = commandButton("Command300", QStringLiteral("+"), QString(),
                                      QStyle::SP_FileDialogNewFolder, 600, ButtonsTop, frame1());
    plus->hide();
    QToolButton *back
        = commandButton("Command200", QStringLiteral("BACK"), tr("Take the last code back"),
                        QStyle::SP_ArrowBack, 2040, ButtonsTop, frame1());
    QToolButton *cls = commandButton("Command3", QStringLiteral("CLS"), tr("Take every code back"),
                                     QStyle::SP_DialogResetButton, 3000, ButtonsTop, frame1());
    QToolButton *ok = commandButton("Command4", QStringLiteral("OK"),
                                    QStringLiteral("When Program All Will Set It"),
                                    QStyle::SP_DialogOkButton, 3960, ButtonsTop, frame1());
    QToolButton *set
        = commandButton("Command2", QStringLiteral("Set"), QStringLiteral("Set It Immediately"),
                        QStyle::SP_DialogApplyButton, 4920, ButtonsTop, frame1());
    QToolButton *cancelButton
        = commandButton("Command5", QStringLiteral("Cancel"), QStringLiteral("Not Do Anything"),
                        QStyle::SP_DialogCancelButton, 5880, ButtonsTop, frame1());
    setCommands(ok, set, cancelButton, {back, cls});

    connect(keyboard(), &OnScreenKeyboard::keyClicked, this, &KeyBoardString::keyClicked);
    connect(keyboard(), &OnScreenKeyboard::modifierLatched, this, &KeyBoardString::modifierLatched);
    connect(keyboard(), &OnScreenKeyboard::modifierReleased, this,
            &KeyBoardString::modifierReleased);
    connect(plus, &QToolButton::clicked, this, &KeyBoardString::appendStep);
    connect(back, &QToolButton::clicked, this, &KeyBoardString::backClicked);
    connect(cls, &QToolButton::clicked, this, &KeyBoardString::clsClicked);
}

KeyBoardString::~KeyBoardString()
{
    if (m_codesTaken && !storedThisOpening())
        restoreSavedCodes();
}

int KeyBoardString::positionCount() const
{
    return KeyCount;
}

void KeyBoardString::redrawGrid(KeyGrid &grid) const
{
    grid.markStringKeys();
}

QString KeyBoardString::SavedTexts(int k) const
{
    if (k < 0 || k > StringSlots)
        return {};
    return latin1Text(m_savedTexts[static_cast<std::size_t>(k)]);
}

QString KeyBoardString::SavedCodes(int slot) const
{
    if (slot < 1 || slot > StringSlots)
        return {};
    return m_savedCodes[static_cast<std::size_t>(slot)];
}

QString KeyBoardString::tokenText() const
{
    return m_text1->toPlainText();
}

KeyDef &KeyBoardString::entry() const
{
    return tables().KeyTable[static_cast<std::size_t>(SetKey())];
}

bool KeyBoardString::holdsPosition() const
{
    return m_codesTaken;
}

bool KeyBoardString::editing() const
{
    return m_codesTaken && !sending() && !runInProgress();
}

// Every opening starts with an empty string: the codes the position held are
// taken out of the table and kept for Cancel, and not shown.
void KeyBoardString::opening()
{
    m_nextSlot = 1;
    keyboard()->Command1(NullKey)->setEnabled(false);
    m_savedTexts.fill({});
    m_tokenText.clear();
    setPending({}, std::nullopt, {});
    m_text1->clear();
    m_rtb1->setText(QString());
    showCodeCount();
    if (positionInRange(SetKey())) {
        auto &codes = entry().Codes;
        for (int s = 1; s <= StringSlots; ++s) {
            auto &slot = codes[static_cast<std::size_t>(s)];
            m_savedCodes[static_cast<std::size_t>(s)] = QString::number(slot);
            slot = -1;
        }
        m_codesTaken = true;
    }
}

void KeyBoardString::setPending(const std::string &token, std::optional<int> code,
                                std::string appended)
{
    m_label1->setText(latin1Text(token));
    m_pendingCode = code;
    m_pendingAppended = std::move(appended);
}

// A key adds the code of its own (remapped) index, with its name or, while
// Shift is down, its shifted character in angle brackets.
void KeyBoardString::keyClicked(int index)
{
    const KeyClickToken click = keyClickToken(tables(), index, keyboard()->shiftLatched());
    setPending(keyboard()->shiftedName(stringCodeIndex(index)), click.codeIndex, click.token);
    appendStep();
}

void KeyBoardString::modifierLatched(Modifier m)
{
    const std::string name = tokensOf(m).latchName;
    setPending(name, std::nullopt, name);
    appendStep();
}

// The keyboard passes on only a release whose flag was set.
void KeyBoardString::modifierReleased(Modifier m)
{
    const std::string name = tokensOf(m).releaseName;
    setPending(name, std::nullopt, name);
    appendStep();
}

// Command300: adds the pending token's code and token, or says why not.
void KeyBoardString::appendStep()
{
    if (!editing())
        return;
    int code = -1;
    std::string token;
    if (m_pendingCode) {
        code = *m_pendingCode;
        token = m_pendingAppended;
    } else {
        // A token known only by its name: a modifier's, or a shifted
        // character, which turns back into its key's name first.
        const std::string name = unshiftedName(tables(), latin1Bytes(m_label1->text()));
        // An empty name would find the first empty entry, whose byte 00
        // ends the string early on the keyboard.
        code = name.empty() ? -1 : FindCodeIndex(tables(), name);
        token = keyboard()->shiftLatched() ? shiftedToken(tables(), name) : name;
    }

    QPointer<KeyBoardString> alive(this);
    if (m_nextSlot > StringSlots || code < 0) {
        dialogs().message(this, programTitle(),
                          m_nextSlot > StringSlots ? QStringLiteral("Over 16 keys")
                                                   : QStringLiteral("error input"));
        if (!alive)
            return;
    } else {
        const auto slot = static_cast<std::size_t>(m_nextSlot);
        entry().Codes[slot] = static_cast<std::int16_t>(code);
        m_tokenText += token;
        m_tokenText += ' ';
        m_savedTexts[slot] = m_tokenText;
        ++m_nextSlot;
    }
    convertAndShow();
    // The box stops the selection at the end of its text: the caret stands
    // after the last token.
    m_rtb1->setSelection(static_cast<int>(m_tokenText.size()), 1);
}

void KeyBoardString::convertAndShow()
{
    m_tokenText = applyDisplayForms(std::move(m_tokenText));
    const QString shown = latin1Text(m_tokenText);
    m_text1->setPlainText(shown);
    m_rtb1->setText(shown);
    showCodeCount();
}

void KeyBoardString::showCodeCount()
{
    m_codeCount->setText(QStringLiteral("%1/%2").arg(m_nextSlot - 1).arg(StringSlots));
}

void KeyBoardString::backClicked()
{
    if (!editing())
        return;
    const int start = m_rtb1->selStart();
    const int length = m_rtb1->selLength();
    takeBack();
    convertAndShow();
    // The caret stays where it was, within the shorter text.
    m_rtb1->setSelection(start, length);
}

// Removes the last code, if any: the text goes back to what it was before
// that code, and a modifier's make code releases its button without a
// notification. A break code latches nothing again.
void KeyBoardString::takeBack()
{
    if (m_nextSlot <= 1)
        return;
    --m_nextSlot;
    m_tokenText = m_savedTexts[static_cast<std::size_t>(m_nextSlot - 1)];
    auto &slot = entry().Codes[static_cast<std::size_t>(m_nextSlot)];
    if (const std::optional<Modifier> m = latchedBy(slot))
        keyboard()->releaseQuietly(*m);
    slot = -1;
}

void KeyBoardString::clsClicked()
{
    if (!editing())
        return;
    while (m_nextSlot > 1)
        takeBack();
    keyboard()->prepare();
    keyboard()->Command1(NullKey)->setEnabled(false);
    convertAndShow();
}

// A modifier pressed in the string and never released would stay held on
// the keyboard after it plays the string: said once per OK or Set, and the
// string is stored (and sent) all the same, as the user may mean it.
bool KeyBoardString::readyToStore()
{
    if (!EditorWindow::readyToStore())
        return false;
    const auto held = heldModifiers(tables(), entry().Codes);
    if (held.empty())
        return true;
    QStringList lines;
    for (const HeldModifier &modifier : held)
        lines << latin1Text(heldModifierMessage(modifier)) + QLatin1Char('.');
    QPointer<KeyBoardString> alive(this);
    dialogs().warning(
        this, programTitle(),
        tr("%1\n\nThe string is stored as it is.").arg(lines.join(QLatin1Char('\n'))));
    return static_cast<bool>(alive);
}

// OK and Set keep the string (an empty one too: a string key without codes).
void KeyBoardString::storeDefinition(int position)
{
    KeyDef &def = entry();
    def.IsString = true;
    def.KeyNo = static_cast<std::int16_t>(position);
}

Status KeyBoardString::program(int position)
{
    const std::array<std::int16_t, 17> codes = entry().Codes;
    return link().ProgramStringKey(tables(), position, codes);
}

QString KeyBoardString::notProgrammedText() const
{
    return tr("The string is stored, but the keyboard was not programmed.");
}

void KeyBoardString::restoreSavedCodes()
{
    if (!positionInRange(SetKey()))
        return;
    auto &codes = entry().Codes;
    for (int s = 1; s <= StringSlots; ++s) {
        codes[static_cast<std::size_t>(s)]
            = static_cast<std::int16_t>(m_savedCodes[static_cast<std::size_t>(s)].toInt());
    }
}

// Closing without OK or Set puts the old codes back.
void KeyBoardString::closing()
{
    if (m_codesTaken && !storedThisOpening())
        restoreSavedCodes();
    m_codesTaken = false;
}

} // namespace vextrel
