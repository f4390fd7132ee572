/*
 * Builds the clickable keyboard: one ScreenKey per caption in the tables, placed from one of three
 * fixed arrangements, and six LatchButton modifiers laid over the keys they stand for. A key click
 * is passed on as keyClicked with its index. A modifier click latches or releases that modifier in
 * m_latched, disables or re-enables its left/right partner, and emits modifierLatched or
 * modifierReleased. prepare and clearLatches unlatch through setLatchState without any signal.
 * shiftedName reads the latch state to pick a key's name.
 */
#include "ui/editors/onscreenkeyboard.h"

#include "core/captions.h"
#include "core/tables.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/screenkey.h"

namespace vextrel {

namespace {

// Used for captions longer than two characters; ScreenKey may still shrink the type further while
// painting.
constexpr qreal LongCaptionPointSize = 9.0;
constexpr qreal ModifierPointSize = 9.0;

// Looked up by the Modifier's numeric value, so the table order must follow the enumeration; code
// is the key index the button covers and disables.
struct ModifierInfo
{
    const char *name; // objectName
    const char *caption;
    int code; // the key it stands over
    Modifier opposite;
};

// Each entry's opposite is the other side of the same kind, so latching Shift(L) disables Shift(R)
// until it is released.
const std::array<ModifierInfo, ModifierCount> Modifiers = {{
    {"shiftL", "Shift(L)", 55, Modifier::ShiftR},
    {"shiftR", "Shift(R)", 66, Modifier::ShiftL},
    {"CtrlL", "Ctrl(L)", 68, Modifier::CtrlR},
    {"CtrlR", "Ctrl(R)", 87, Modifier::CtrlL},
    {"AltL", "Alt(L)", 69, Modifier::AltR},
    {"AltR", "Alt(R)", 86, Modifier::AltL},
}};

const ModifierInfo &info(Modifier m)
{
    return Modifiers[static_cast<std::size_t>(m)];
}

// narrowing comes off the width only: keys pass KeyNarrowing, modifiers pass 0 and keep the full
// width of their place.
QRect keyRect(const KeyPlace &place, int narrowing)
{
    return twipsRect(place.left, place.top, place.width - narrowing, place.height);
}

} // namespace

// SingleKey, and any value outside the named cases, falls through to the single-key arrangement.
const KeyboardArrangement &OnScreenKeyboard::layoutOf(Arrangement arrangement)
{
    switch (arrangement) {
    case Arrangement::KeyLock:
        return keyLockArrangement();
    case Arrangement::StringKey:
        return stringKeyArrangement();
    case Arrangement::SingleKey:
        break;
    }
    return singleKeyArrangement();
}

OnScreenKeyboard::OnScreenKeyboard(const KeyTables &tables, Arrangement arrangement,
                                   QWidget *parent)
    : QWidget(parent)
    , m_tables(tables)
{
    setObjectName(QStringLiteral("OnScreenKeyboard"));
    const KeyboardArrangement &layout = layoutOf(arrangement);
    QRect extent;

    // extent gathers the union of every placed rectangle so the widget can be sized to fit them
    // all.
    for (int i = 0; i < ScreenKeyCount; ++i) {
        auto *key = new ScreenKey(this);
        key->setObjectName(QStringLiteral("Command1_%1").arg(i));
        const std::string &caption = entryAt(tables.KeyCaptions, i);
        key->setText(latin1Text(caption));
        // Long captions get a smaller type; one or two characters keep the
        // window's.
        if (caption.size() > 2) {
            QFont small = key->font();
            small.setPointSizeF(LongCaptionPointSize);
            key->setFont(small);
        }
        const QRect place = keyRect(layout.keys[static_cast<std::size_t>(i)], KeyNarrowing);
        key->setGeometry(place);
        extent |= place;
        m_keys[static_cast<std::size_t>(i)] = key;
        // i is captured by value, so each key's lambda reports its own index.
        connect(key, &QAbstractButton::clicked, this, [this, i] { emit keyClicked(i); });
    }

    QFont modifierFont;
    // The face the layout was drawn with; where it is missing the window's
    // own faces take its place.
    QStringList modifierFamilies {QStringLiteral("\u65B0\u7D30\u660E\u9AD4"),
                                  QStringLiteral("PMingLiU")};
    // The window's own families follow as fallbacks when the first two are not installed.
    modifierFamilies += font().families();
    modifierFont.setFamilies(modifierFamilies);
    modifierFont.setPointSizeF(ModifierPointSize);
    for (int k = 0; k < ModifierCount; ++k) {
        const auto m = static_cast<Modifier>(k);
        auto *button = new LatchButton(QString::fromLatin1(info(m).caption), this);
        button->setObjectName(QString::fromLatin1(info(m).name));
        button->setFont(modifierFont);
        const QRect place = keyRect(layout.modifiers[static_cast<std::size_t>(k)], 0);
        button->setGeometry(place);
        extent |= place;
        // Above the keys it covers, which were made before it.
        button->raise();
        m_modifiers[static_cast<std::size_t>(k)] = button;
        // The covered key can no longer be clicked, so its index reaches keyClicked only through
        // the modifier's own choice; for example Shift(L) disables key 55.
        m_keys[static_cast<std::size_t>(info(m).code)]->setEnabled(false);
        // LatchButton emits Click only when the user presses it down and Released only when the
        // user lifts it, never on a change made from code.
        connect(button, &LatchButton::Click, this, [this, m] { latch(m); });
        connect(button, &LatchButton::Released, this, [this, m] { release(m); });
    }

    // QRect::right() and bottom() are the last pixel inside, so adding 1 gives the width and
    // height that reach them.
    resize(extent.right() + 1, extent.bottom() + 1);
}

// Returns nullptr for any index outside 0..ScreenKeyCount-1 instead of reading past the array.
ScreenKey *OnScreenKeyboard::Command1(int i) const
{
    return i >= 0 && i < ScreenKeyCount ? m_keys[static_cast<std::size_t>(i)] : nullptr;
}

LatchButton *OnScreenKeyboard::modifierButton(Modifier m) const
{
    return m_modifiers[static_cast<std::size_t>(m)];
}

int OnScreenKeyboard::modifierCode(Modifier m)
{
    return info(m).code;
}

Modifier OnScreenKeyboard::opposite(Modifier m)
{
    return info(m).opposite;
}

// Clears every latch and enables all six modifiers, undoing any partner disabled by an earlier
// latch.
void OnScreenKeyboard::prepare()
{
    clearLatches();
    for (LatchButton *button : m_modifiers)
        button->setEnabled(true);
}

// Resets the flags and buttons without signals; partner buttons keep whatever enabled state they
// had.
void OnScreenKeyboard::clearLatches()
{
    for (int k = 0; k < ModifierCount; ++k) {
        m_latched[static_cast<std::size_t>(k)] = false;
        m_modifiers[static_cast<std::size_t>(k)]->setLatchState(LatchButton::Unlatched);
    }
}

// Same effect as release, but it unchecks the button itself and emits nothing.
void OnScreenKeyboard::releaseQuietly(Modifier m)
{
    modifierButton(m)->setLatchState(LatchButton::Unlatched);
    m_latched[static_cast<std::size_t>(m)] = false;
    modifierButton(opposite(m))->setEnabled(true);
}

// With a shift latched, the table name is passed through the tables' shifted form; otherwise it is
// returned as read.
std::string OnScreenKeyboard::shiftedName(int codeIndex) const
{
    const std::string &name = entryAt(m_tables.MakeCodeTable, codeIndex);
    return shiftLatched() ? vextrel::shiftedName(m_tables, name) : name;
}

void OnScreenKeyboard::latch(Modifier m)
{
    m_latched[static_cast<std::size_t>(m)] = true;
    modifierButton(opposite(m))->setEnabled(false);
    emit modifierLatched(m);
}

void OnScreenKeyboard::release(Modifier m)
{
    // A second release of a modifier that is not latched emits nothing, so listeners never see a
    // duplicate modifierReleased.
    if (!latched(m))
        return;
    m_latched[static_cast<std::size_t>(m)] = false;
    modifierButton(opposite(m))->setEnabled(true);
    emit modifierReleased(m);
}

} // namespace vextrel
