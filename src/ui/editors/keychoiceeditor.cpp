#include "ui/editors/keychoiceeditor.h"

#include "core/programallscope.h"
#include "core/tables.h"
#include "link/keyboardlink.h"
#include "ui/common/centerform.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/screenkey.h"
#include "ui/main/userdialogs.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QStyle>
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
constexpr int ButtonWidth = 735;
constexpr int ButtonHeight = 615;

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

QToolButton *commandButton(const char *name, const QString &caption, const QString &tip,
                           QStyle::StandardPixmap icon, const QRect &place, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(tip);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::StrongFocus);
    QPalette grey = button->palette();
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    button->setPalette(grey);
    button->setAutoFillBackground(true);
    return button;
}

} // namespace

KeyChoiceEditor::KeyChoiceEditor(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                                 const Layout &layout, QWidget *parent)
    : QDialog(parent)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
{
    const QString caption = QString::fromLatin1(layout.caption);
    setObjectName(caption);
    setWindowTitle(caption);
    // Fixed single border: a close box but no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsSize(layout.width, layout.height));

    // First, so that everything else lies above it.
    m_keyboard = new OnScreenKeyboard(tables, layout.arrangement, this);
    m_keyboard->move(0, 0);

    m_label2 = new QLabel(QString::fromLatin1(layout.title), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setTextFormat(Qt::PlainText);
    QFont titleFont(QStringLiteral("MS Sans Serif"));
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_label2->setFont(titleFont);
    m_label2->move(fromTwips(layout.titleLeft), fromTwips(layout.titleTop));
    m_label2->adjustSize();

    m_frame1 = new QGroupBox(QStringLiteral("Setting Key"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(
        twipsRect(layout.frameLeft, layout.frameTop, layout.frameWidth, layout.frameHeight));

    // Plain text without a buddy: "&" shows as one ampersand, never as a
    // mnemonic marker.
    m_label1 = new QLabel(m_frame1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setGeometry(
        twipsRect(layout.label1Left, layout.label1Top, Label1Width, Label1Height));
    QFont settingFont(QStringLiteral("MS Sans Serif"));
    settingFont.setPointSizeF(13.5);
    settingFont.setBold(true);
    m_label1->setFont(settingFont);
    QPalette settingColours = m_label1->palette();
    settingColours.setColor(QPalette::Window, Qt::black);
    settingColours.setColor(QPalette::WindowText, QColor(0, 255, 0));
    m_label1->setPalette(settingColours);
    m_label1->setAutoFillBackground(true);

    QWidget *buttonParent = layout.buttonsInFrame ? static_cast<QWidget *>(m_frame1) : this;
    auto buttonRect = [&](int left) {
        return twipsRect(left, layout.buttonsTop, ButtonWidth, ButtonHeight);
    };
    m_command2
        = commandButton("Command2", QStringLiteral("Set"), QStringLiteral("Set It Immediately"),
                        QStyle::SP_DialogApplyButton, buttonRect(layout.setLeft), buttonParent);
    m_command3 = commandButton("Command3", QStringLiteral("OK"),
                               QStringLiteral("When Program All Will Set It"),
                               QStyle::SP_DialogOkButton, buttonRect(layout.okLeft), buttonParent);
    m_command4
        = commandButton("Command4", QStringLiteral("Cancel"), QStringLiteral("Exit"),
                        QStyle::SP_DialogCancelButton, buttonRect(layout.cancelLeft), buttonParent);

    connect(m_keyboard, &OnScreenKeyboard::keyClicked, this, &KeyChoiceEditor::keyClicked);
    connect(m_keyboard, &OnScreenKeyboard::modifierLatched, this,
            &KeyChoiceEditor::modifierLatched);
    connect(m_keyboard, &OnScreenKeyboard::modifierReleased, this,
            &KeyChoiceEditor::modifierReleased);
    connect(m_command2, &QToolButton::clicked, this, &KeyChoiceEditor::setClicked);
    connect(m_command3, &QToolButton::clicked, this, &KeyChoiceEditor::okClicked);
    connect(m_command4, &QToolButton::clicked, this, &KeyChoiceEditor::reject);
}

KeyChoiceEditor::~KeyChoiceEditor() = default;

bool KeyChoiceEditor::setSetKey(int position)
{
    if (m_sending || position < 1 || position > positionCount())
        return false;
    m_setKey = position;
    return true;
}

bool KeyChoiceEditor::openFor(int position)
{
    if (!setSetKey(position))
        return false;
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
    return true;
}

bool KeyChoiceEditor::runInProgress() const
{
    return ProgramAllScope::running(m_tables);
}

void KeyChoiceEditor::runStateChanged()
{
    updateControls();
}

bool KeyChoiceEditor::cancel()
{
    if (m_sending)
        return false;
    reject();
    return true;
}

QString KeyChoiceEditor::latchText(Modifier m) const
{
    return QString::fromLatin1(latchChoice(m).label);
}

void KeyChoiceEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_prepared)
        prepare();
}

// Every opening starts with nothing chosen and nothing latched; the
// position's present definition is not shown.
void KeyChoiceEditor::prepare()
{
    m_prepared = true;
    m_stored = false;
    CenterForm(this);
    m_keyboard->prepare();
    m_selectedCode.clear();
    m_selectedAttr.clear();
    setLabel1(QString());
    updateControls();
}

void KeyChoiceEditor::setLabel1(const QString &text)
{
    m_label1->setText(text);
}

void KeyChoiceEditor::keyClicked(int index)
{
    const OnScreenKeyboard &k = *m_keyboard;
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
    setLabel1(label);
}

void KeyChoiceEditor::modifierLatched(Modifier m)
{
    const LatchChoice &choice = latchChoice(m);
    setLabel1(latchText(m));
    m_selectedCode = QString::number(choice.code);
    m_selectedAttr = attrText(choice.attr);
}

// Nothing is chosen after a release until a key or a modifier is clicked.
void KeyChoiceEditor::modifierReleased(Modifier m)
{
    m_selectedCode.clear();
    setLabel1(QString::fromLatin1(latchChoice(m).releaseLabel));
}

void KeyChoiceEditor::applyCombinationRule()
{
    const OnScreenKeyboard &k = *m_keyboard;
    for (const Combination &c : Combinations) {
        if (c.shift == k.shiftLatched() && c.ctrl == k.ctrlLatched() && c.altLeft == k.AltLLatched()
            && c.altRight == k.AltRLatched()) {
            m_selectedAttr = attrText(c.attr);
            return;
        }
    }
}

void KeyChoiceEditor::okClicked()
{
    finish(false);
}

void KeyChoiceEditor::setClicked()
{
    finish(true);
}

void KeyChoiceEditor::finish(bool programNow)
{
    if (m_sending || runInProgress())
        return;
    QPointer<KeyChoiceEditor> alive(this);
    applyCombinationRule();
    if (m_selectedCode.isEmpty() || m_selectedAttr.isEmpty()) {
        m_dialogs.message(this, programTitle(), QStringLiteral("No input"));
    } else if (m_setKey < 1 || m_setKey > positionCount()) {
        m_dialogs.error(this, programTitle(),
                        tr("No position was chosen for this editor; nothing was stored."));
    } else {
        const int position = m_setKey;
        store(position, m_selectedCode.toInt(), m_selectedAttr.toInt());
        m_stored = true;
        emit definitionStored(position);
        if (alive && programNow) {
            // The waits between the bytes keep events flowing: nothing here
            // may start a second command or close the window meanwhile.
            m_sending = true;
            updateControls();
            const Status status = program(position);
            if (!alive)
                return;
            m_sending = false;
            updateControls();
            if (!status)
                m_dialogs.error(this, programTitle(),
                                tr("The definition is stored, but the keyboard was not "
                                   "programmed.\n\n%1")
                                    .arg(statusText(status)));
        }
    }
    if (!alive)
        return;
    m_selectedCode.clear();
    setLabel1(QString());
    done(QDialog::Accepted);
}

void KeyChoiceEditor::updateControls()
{
    const bool blocked = m_sending || runInProgress();
    m_keyboard->setEnabled(!blocked);
    m_command2->setEnabled(!blocked);
    m_command3->setEnabled(!blocked);
    m_command4->setEnabled(!m_sending);
}

void KeyChoiceEditor::closeEvent(QCloseEvent *event)
{
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Every way of closing ends here: OK, Set, Cancel, Escape, the close box.
void KeyChoiceEditor::done(int result)
{
    if (m_sending)
        return;
    const bool wasOpen = m_prepared || isVisible();
    const bool stored = m_stored;
    m_selectedCode.clear();
    setLabel1(QString());
    m_keyboard->clearLatches();
    m_prepared = false;
    QDialog::done(result);
    if (wasOpen)
        emit closed(stored);
}

} // namespace vextrel
