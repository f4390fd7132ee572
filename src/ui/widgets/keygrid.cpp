#include "ui/widgets/keygrid.h"

#include "core/captions.h"
#include "core/tables.h"
#include "ui/common/classicstyle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/widgets/keybutton.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionComplex>

#include <algorithm>
#include <cstdlib>

namespace vextrel {

namespace {

// Some styles (Fusion among them) set a left-aligned frame title flush
// against the frame's left edge; on the key lock's filled frame that reads as
// a cut-off caption. This one keeps the title at least a layout margin in.
class InsetFrameTitleStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
        if (control == CC_GroupBox
            && (subControl == SC_GroupBoxLabel || subControl == SC_GroupBoxCheckBox)) {
            const int inset = pixelMetric(PM_LayoutLeftMargin, option, widget);
            const int left = rect.left() - option->rect.left();
            if (left < inset)
                rect.translate(inset - left, 0);
        }
        return rect;
    }
};

} // namespace

QString positionName(GridPosition position)
{
    return position.isLock() ? KeyGrid::tr("Key lock %1").arg(position.number)
                             : KeyGrid::tr("Key %1").arg(position.number);
}

KeyGrid::KeyGrid(const KeyTables &tables, QWidget *host)
    : QObject(host)
    , m_tables(tables)
{
    setObjectName(QStringLiteral("keyGrid"));
    buildKeyFrame(host);
    buildLockFrame(host);
    for (int n = 1; n <= KeyCount; ++n)
        connectButton(m_keys[n], {GridPosition::Kind::Key, n});
    for (int i = 1; i <= LockCount; ++i)
        connectButton(m_locks[i], {GridPosition::Kind::Lock, i});
}

KeyGrid::~KeyGrid() = default;

void KeyGrid::buildKeyFrame(QWidget *host)
{
    m_keyFrame = new QGroupBox(host);
    m_keyFrame->setObjectName(QStringLiteral("Frame1"));
    m_keyFrame->setGeometry(twipsRect(720, 1320, 10455, 4935));
    for (int n = 1; n <= KeyCount; ++n) {
        const int row = keyRow(n);
        const int column = keyColumn(n);
        auto *button = new KeyButton(m_keyFrame);
        button->setObjectName(QStringLiteral("Command2_%1").arg(n));
        button->setGeometry(twipsRect(600 + 720 * column, 360 + 720 * row, 615, 615));
        m_keys[n] = button;
        setSpokenDescription({GridPosition::Kind::Key, n}, QString());
    }
}

void KeyGrid::buildLockFrame(QWidget *host)
{
    m_lockFrame = new QGroupBox(QStringLiteral("KEY LOCK"), host);
    m_lockFrame->setObjectName(QStringLiteral("Frame2"));
    m_lockFrame->setGeometry(twipsRect(5880, 120, 5295, 1095));
    m_lockFrame->setFont(classicFont(12));
    setFixedFace(m_lockFrame, QColor(192, 192, 192), {QPalette::Window});
    m_lockFrame->setAutoFillBackground(true);
    // Owned by the host and created after the frame, so that the style
    // outlives the frame.
    auto *titleStyle = new InsetFrameTitleStyle;
    titleStyle->setParent(host);
    m_lockFrame->setStyle(titleStyle);
    // The window's type, every attribute set, so that it does not inherit
    // the frame's font.
    const QFont buttonFont = windowFont();
    for (int i = 1; i <= LockCount; ++i) {
        auto *button = new KeyButton(m_lockFrame);
        button->setObjectName(QStringLiteral("Cmd3_%1").arg(i));
        button->setGeometry(twipsRect(240 + 840 * (i - 1), 360, 735, 615));
        // The frame's large title font is not meant for the buttons in it.
        button->setFont(buttonFont);
        m_locks[i] = button;
        setSpokenDescription({GridPosition::Kind::Lock, i}, QString());
    }
}

// A press opens the host's popup and pushes nothing down; a click still comes
// from the accessibility tools' "press".
void KeyGrid::connectButton(KeyButton *button, GridPosition position)
{
    button->setMouseTracking(true);
    button->installEventFilter(this);
    connect(button, &KeyButton::pressedWith, this,
            [this, position](Qt::MouseButton mouseButton, const QPoint &at, bool fromKeyboard) {
                emit pressedWith(position, mouseButton, at, fromKeyboard);
            });
    connect(button, &KeyButton::pointerMoved, this,
            [this, position] { emit pointerOver(position); });
    connect(button, &QPushButton::clicked, this, [this, position] { emit clicked(position); });
}

GridPosition KeyGrid::positionOf(const QObject *button) const
{
    for (int n = 1; n <= KeyCount; ++n) {
        if (m_keys[n] == button)
            return {GridPosition::Kind::Key, n};
    }
    for (int i = 1; i <= LockCount; ++i) {
        if (m_locks[i] == button)
            return {GridPosition::Kind::Lock, i};
    }
    return {GridPosition::Kind::Key, 0};
}

int KeyGrid::centreX(GridPosition position) const
{
    const KeyButton *b = button(position);
    QWidget *host = m_keyFrame->parentWidget();
    return b->mapTo(host, b->rect().center()).x();
}

GridPosition KeyGrid::neighbour(GridPosition position, Qt::Key arrow) const
{
    if (!button(position))
        return position;
    // The button of candidates whose centre lies nearest to from's, the
    // right-hand one of two as near (the last key goes to the last key-lock
    // position and back).
    const auto nearest = [this](GridPosition from, GridPosition::Kind kind, int first, int last) {
        const int x = centreX(from);
        GridPosition best {kind, first};
        for (int k = first + 1; k <= last; ++k) {
            const GridPosition candidate {kind, k};
            if (std::abs(centreX(candidate) - x) <= std::abs(centreX(best) - x))
                best = candidate;
        }
        return best;
    };

    if (position.isLock()) {
        const int i = position.number;
        switch (arrow) {
        case Qt::Key_Left:
            return {GridPosition::Kind::Lock, std::max(1, i - 1)};
        case Qt::Key_Right:
            return {GridPosition::Kind::Lock, std::min(LockCount, i + 1)};
        case Qt::Key_Down:
            return nearest(position, GridPosition::Kind::Key, 1, GridColumns);
        default:
            return position; // nothing above the key lock
        }
    }

    const int n = position.number;
    const int row = keyRow(n);
    const int column = keyColumn(n);
    const int rows = KeyCount / GridColumns;
    const auto at = [](int r, int c) {
        return GridPosition {GridPosition::Kind::Key, r * GridColumns + c + 1};
    };
    switch (arrow) {
    case Qt::Key_Left:
        return at(row, std::max(0, column - 1));
    case Qt::Key_Right:
        return at(row, std::min(GridColumns - 1, column + 1));
    case Qt::Key_Down:
        return at(std::min(rows - 1, row + 1), column);
    case Qt::Key_Up:
        if (row == 0)
            return nearest(position, GridPosition::Kind::Lock, 1, LockCount);
        return at(row - 1, column);
    default:
        return position;
    }
}

// Arrow keys move over the buttons by their places (a push button would
// take Down for the next one in the tab order); a move to an edge keeps the
// focus where it is. The focus taken by a key is reported.
bool KeyGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *press = static_cast<QKeyEvent *>(event);
        const auto modifiers = press->modifiers() & ~Qt::KeypadModifier;
        const int key = press->key();
        if (modifiers == Qt::NoModifier
            && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
                || key == Qt::Key_Down)) {
            const GridPosition from = positionOf(watched);
            if (from.number != 0) {
                KeyButton *to = button(neighbour(from, static_cast<Qt::Key>(key)));
                if (to != watched)
                    to->setFocus(key == Qt::Key_Left || key == Qt::Key_Up ? Qt::BacktabFocusReason
                                                                          : Qt::TabFocusReason);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason: {
            const GridPosition position = positionOf(watched);
            if (position.number != 0 && !m_switching)
                emit focused(position);
            break;
        }
        default:
            break; // the pointer's, or the focus given back to the button
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyGrid::setSpokenDescription(GridPosition position, const QString &description)
{
    KeyButton *b = button(position);
    if (!b)
        return;
    QString spoken = position.isLock() ? tr("Key lock position %1").arg(position.number)
                                       : tr("Key %1").arg(position.number);
    if (!description.isEmpty())
        spoken += QStringLiteral(": ") + description;
    b->setAccessibleDescription(spoken);
}

KeyButton *KeyGrid::key(int n) const
{
    return n >= 1 && n <= KeyCount ? m_keys[static_cast<std::size_t>(n)] : nullptr;
}

KeyButton *KeyGrid::lock(int i) const
{
    return i >= 1 && i <= LockCount ? m_locks[static_cast<std::size_t>(i)] : nullptr;
}

KeyButton *KeyGrid::button(GridPosition position) const
{
    return position.isLock() ? lock(position.number) : key(position.number);
}

void KeyGrid::refreshAll()
{
    for (int n = 1; n <= KeyCount; ++n)
        m_keys[n]->setToolTip(QString::number(n));
    redrawKeyCaptions();
    // Not the key lock editor's captions: a file read captions the key lock
    // as the grid is first drawn.
    for (int i = 1; i <= LockCount; ++i)
        m_locks[i]->setText(buttonCaptionText(lockButtonCaption(m_tables, i)));
    // One reduced size for all the grid's captions that need one, and one
    // for the key lock's.
    KeyButton::fitCaptions(m_keyFrame);
    KeyButton::fitCaptions(m_lockFrame);
}

void KeyGrid::redrawKeyCaptions()
{
    for (int n = 1; n <= KeyCount; ++n)
        m_keys[n]->setText(buttonCaptionText(keyButtonCaption(m_tables, n)));
}

void KeyGrid::redrawLockCaptions()
{
    for (int i = 1; i <= LockCount; ++i)
        m_locks[i]->setText(buttonCaptionText(lockEditorCaption(m_tables, i)));
}

void KeyGrid::markStringKeys()
{
    for (int n = 1; n <= KeyCount; ++n) {
        if (m_tables.KeyTable[static_cast<std::size_t>(n)].IsString)
            m_keys[n]->setText(QStringLiteral("String"));
    }
}

void KeyGrid::setKeyCaption(int n, const QString &caption)
{
    if (KeyButton *button = key(n))
        button->setText(caption);
}

QString KeyGrid::shownKeyCaption(int n) const
{
    const KeyButton *button = key(n);
    return button ? button->shownText() : QString();
}

void KeyGrid::setButtonsEnabled(bool enabled)
{
    // Switching off the focused button hands the focus on to the next one
    // still on, button after button: none of those moves is the user's.
    m_switching = true;
    for (int n = 1; n <= KeyCount; ++n)
        m_keys[n]->setEnabled(enabled);
    for (int i = 1; i <= LockCount; ++i)
        m_locks[i]->setEnabled(enabled);
    m_switching = false;
}

void KeyGrid::lightKeys(const std::vector<int> &lit)
{
    for (int n = 1; n <= KeyCount; ++n) {
        const QColor face
            = std::binary_search(lit.begin(), lit.end(), n) ? litKeyFace() : keyFace();
        if (m_keys[n]->background() != face)
            m_keys[n]->setBackground(face);
    }
}

} // namespace vextrel
