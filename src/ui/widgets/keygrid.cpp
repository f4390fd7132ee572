#include "ui/widgets/keygrid.h"

#include "core/captions.h"
#include "core/tables.h"
#include "ui/common/classicstyle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/widgets/keybutton.h"

#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleOptionComplex>

#include <algorithm>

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
        button->setAccessibleDescription(tr("Key %1").arg(n));
        m_keys[n] = button;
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
        button->setAccessibleDescription(tr("Key lock position %1").arg(i));
        m_locks[i] = button;
    }
}

// A press opens the host's popup and pushes nothing down; a click still comes
// from the accessibility tools' "press".
void KeyGrid::connectButton(KeyButton *button, GridPosition position)
{
    button->setMouseTracking(true);
    connect(button, &KeyButton::pressedWith, this,
            [this, position](Qt::MouseButton mouseButton, const QPoint &at) {
                emit pressedWith(position, mouseButton, at);
            });
    connect(button, &KeyButton::pointerMoved, this,
            [this, position] { emit pointerOver(position); });
    connect(button, &QPushButton::clicked, this, [this, position] { emit clicked(position); });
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
    for (int n = 1; n <= KeyCount; ++n) {
        m_keys[n]->setToolTip(QString::number(n));
        m_keys[n]->setText(buttonCaptionText(keyButtonCaption(m_tables, n)));
    }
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
    for (int n = 1; n <= KeyCount; ++n)
        m_keys[n]->setEnabled(enabled);
    for (int i = 1; i <= LockCount; ++i)
        m_locks[i]->setEnabled(enabled);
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
