#include "ui/editors/keyboardstring.h"

#include "core/programallscope.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/keyboardlink.h"
#include "ui/common/centerform.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/rtbsyntax.h"
#include "ui/editors/screenkey.h"
#include "ui/main/userdialogs.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace vextrel {

namespace {

constexpr int NullKey = 0;
constexpr int ButtonWidth = 735;
constexpr int ButtonHeight = 615;
constexpr int ButtonsTop = 1080; // in the frame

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

QToolButton *commandButton(const char *name, const QString &caption, const QString &tip,
                           QStyle::StandardPixmap icon, int left, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(tip);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setGeometry(twipsRect(left, ButtonsTop, ButtonWidth, ButtonHeight));
    button->setFocusPolicy(Qt::StrongFocus);
    QPalette grey = button->palette();
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    button->setPalette(grey);
    button->setAutoFillBackground(true);
    return button;
}

} // namespace

KeyBoardString::KeyBoardString(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                               QWidget *parent)
    : QDialog(parent)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("KeyBoardString"));
    setWindowTitle(QStringLiteral("SetKeyBoardString"));
    // Fixed single border: a close box but no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(twipsSize(11880, 7065));

    // First, so that everything else lies above it.
    m_keyboard = new OnScreenKeyboard(tables, OnScreenKeyboard::Arrangement::StringKey, this);
    m_keyboard->move(0, 0);

    m_label2 = new QLabel(QStringLiteral("KeyBoard String Define "), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setTextFormat(Qt::PlainText);
    QFont titleFont(QStringLiteral("MS Sans Serif"));
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_label2->setFont(titleFont);
    m_label2->move(fromTwips(1800), fromTwips(240));
    m_label2->adjustSize();

    // The pending token; the string itself shows in rtb1.
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setGeometry(twipsRect(1800, 120, 3615, 375));
    QPalette settingColours = m_label1->palette();
    settingColours.setColor(QPalette::Window, Qt::black);
    settingColours.setColor(QPalette::WindowText, QColor(0, 255, 0));
    m_label1->setPalette(settingColours);
    m_label1->setAutoFillBackground(true);
    m_label1->hide();

    m_frame1 = new QGroupBox(QStringLiteral("Setting Key String"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(twipsRect(120, 5040, 8895, 1935));

    // The token text, under rtb1 and never shown.
    m_text1 = new QPlainTextEdit(m_frame1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(240, 240, 5775, 495));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setReadOnly(true);
    m_text1->hide();

    m_rtb1 = new rtbSyntax(m_frame1);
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

    m_command300 = commandButton("Command300", QStringLiteral("+"), QString(),
                                 QStyle::SP_FileDialogNewFolder, 600, m_frame1);
    m_command300->hide();
    m_command200
        = commandButton("Command200", QStringLiteral("BACK"), tr("Take the last code back"),
                        QStyle::SP_ArrowBack, 2040, m_frame1);
    m_command3 = commandButton("Command3", QStringLiteral("CLS"), tr("Take every code back"),
                               QStyle::SP_DialogResetButton, 3000, m_frame1);
    m_command4 = commandButton("Command4", QStringLiteral("OK"),
                               QStringLiteral("When Program All Will Set It"),
                               QStyle::SP_DialogOkButton, 3960, m_frame1);
    m_command2
        = commandButton("Command2", QStringLiteral("Set"), QStringLiteral("Set It Immediately"),
                        QStyle::SP_DialogApplyButton, 4920, m_frame1);
    m_command5
        = commandButton("Command5", QStringLiteral("Cancel"), QStringLiteral("Not Do Anything"),
                        QStyle::SP_DialogCancelButton, 5880, m_frame1);

    connect(m_keyboard, &OnScreenKeyboard::keyClicked, this, &KeyBoardString::keyClicked);
    connect(m_keyboard, &OnScreenKeyboard::modifierLatched, this, &KeyBoardString::modifierLatched);
    connect(m_keyboard, &OnScreenKeyboard::modifierReleased, this,
            &KeyBoardString::modifierReleased);
    connect(m_command300, &QToolButton::clicked, this, &KeyBoardString::appendStep);
    connect(m_command200, &QToolButton::clicked, this, &KeyBoardString::backClicked);
    connect(m_command3, &QToolButton::clicked, this, &KeyBoardString::clsClicked);
    connect(m_command4, &QToolButton::clicked, this, &KeyBoardString::okClicked);
    connect(m_command2, &QToolButton::clicked, this, &KeyBoardString::setClicked);
    connect(m_command5, &QToolButton::clicked, this, &KeyBoardString::reject);
}

KeyBoardString::~KeyBoardString()
{
    if (m_codesTaken && !m_stored)
        restoreSavedCodes();
}

bool KeyBoardString::setSetKey(int position)
{
    if (m_prepared || isVisible() || m_sending || position < 1 || position > KeyCount)
        return false;
    m_setKey = position;
    return true;
}

bool KeyBoardString::openFor(int position)
{
    if (isVisible()) {
        if (position != m_setKey)
            return false;
        raise();
        activateWindow();
        return true;
    }
    if (!setSetKey(position))
        return false;
    show();
    return true;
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

bool KeyBoardString::runInProgress() const
{
    return ProgramAllScope::running(m_tables);
}

void KeyBoardString::runStateChanged()
{
    updateControls();
}

bool KeyBoardString::cancel()
{
    if (m_sending)
        return false;
    reject();
    return true;
}

bool KeyBoardString::positionValid() const
{
    return m_setKey >= 1 && m_setKey <= KeyCount;
}

void KeyBoardString::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_prepared)
        prepare();
}

// Every opening starts with an empty string: the codes the position held are
// taken out of the table and kept for Cancel, and not shown.
void KeyBoardString::prepare()
{
    m_prepared = true;
    m_stored = false;
    m_nextSlot = 1;
    CenterForm(this);
    m_keyboard->prepare();
    m_keyboard->Command1(NullKey)->setEnabled(false);
    m_savedTexts.fill({});
    m_tokenText.clear();
    setPending({}, std::nullopt, {});
    m_text1->clear();
    m_rtb1->setText(QString());
    if (positionValid()) {
        auto &codes = m_tables.KeyTable[static_cast<std::size_t>(m_setKey)].Codes;
        for (int s = 1; s <= StringSlots; ++s) {
            auto &slot = codes[static_cast<std::size_t>(s)];
            m_savedCodes[static_cast<std::size_t>(s)] = QString::number(slot);
            slot = -1;
        }
        m_codesTaken = true;
    }
    updateControls();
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
    const KeyClickToken click = keyClickToken(m_tables, index, m_keyboard->shiftLatched());
    setPending(m_keyboard->shiftedName(stringCodeIndex(index)), click.codeIndex, click.token);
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
    if (!m_codesTaken || m_sending || runInProgress())
        return;
    int code = -1;
    std::string token;
    if (m_pendingCode) {
        code = *m_pendingCode;
        token = m_pendingAppended;
    } else {
        // A token known only by its name: a modifier's, or a shifted
        // character, which turns back into its key's name first.
        const std::string name = unshiftedName(m_tables, latin1Bytes(m_label1->text()));
        // An empty name would find the first empty entry, whose byte 00
        // ends the string early on the keyboard.
        code = name.empty() ? -1 : FindCodeIndex(m_tables, name);
        token = m_keyboard->shiftLatched() ? shiftedToken(m_tables, name) : name;
    }

    QPointer<KeyBoardString> alive(this);
    if (m_nextSlot > StringSlots || code < 0) {
        m_dialogs.message(this, programTitle(),
                          m_nextSlot > StringSlots ? QStringLiteral("Over 16 keys")
                                                   : QStringLiteral("error input"));
        if (!alive)
            return;
    } else {
        const auto slot = static_cast<std::size_t>(m_nextSlot);
        m_tables.KeyTable[static_cast<std::size_t>(m_setKey)].Codes[slot]
            = static_cast<std::int16_t>(code);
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
}

void KeyBoardString::backClicked()
{
    if (!m_codesTaken || m_sending || runInProgress())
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
    auto &slot = m_tables.KeyTable[static_cast<std::size_t>(m_setKey)]
                     .Codes[static_cast<std::size_t>(m_nextSlot)];
    if (const std::optional<Modifier> m = latchedBy(slot))
        m_keyboard->releaseQuietly(*m);
    slot = -1;
}

void KeyBoardString::clsClicked()
{
    if (!m_codesTaken || m_sending || runInProgress())
        return;
    while (m_nextSlot > 1)
        takeBack();
    m_keyboard->prepare();
    m_keyboard->Command1(NullKey)->setEnabled(false);
    convertAndShow();
}

void KeyBoardString::okClicked()
{
    finish(false);
}

void KeyBoardString::setClicked()
{
    finish(true);
}

// OK and Set keep the string (an empty one too: a string key without codes);
// Set then sends it. The position counts as stored before the first byte
// goes out, so that whatever happens during the waits the table holds what
// the keyboard is being sent.
void KeyBoardString::finish(bool programNow)
{
    if (m_sending || runInProgress())
        return;
    QPointer<KeyBoardString> alive(this);
    if (!m_codesTaken) {
        m_dialogs.error(this, programTitle(),
                        tr("No position was chosen for this editor; nothing was stored."));
    } else {
        const int position = m_setKey;
        KeyDef &def = m_tables.KeyTable[static_cast<std::size_t>(position)];
        def.IsString = true;
        def.KeyNo = static_cast<std::int16_t>(position);
        m_stored = true;
        emit definitionStored(position);
        if (alive && programNow) {
            // The waits between the bytes keep events flowing: nothing here
            // may start a second command or close the window meanwhile.
            m_sending = true;
            updateControls();
            const std::array<std::int16_t, 17> codes = def.Codes;
            const Status status = m_link.ProgramStringKey(m_tables, position, codes);
            if (!alive)
                return;
            m_sending = false;
            updateControls();
            if (!status)
                m_dialogs.error(this, programTitle(),
                                tr("The string is stored, but the keyboard was not "
                                   "programmed.\n\n%1")
                                    .arg(statusText(status)));
        }
    }
    if (!alive)
        return;
    done(QDialog::Accepted);
}

void KeyBoardString::restoreSavedCodes()
{
    if (!positionValid())
        return;
    auto &codes = m_tables.KeyTable[static_cast<std::size_t>(m_setKey)].Codes;
    for (int s = 1; s <= StringSlots; ++s) {
        codes[static_cast<std::size_t>(s)]
            = static_cast<std::int16_t>(m_savedCodes[static_cast<std::size_t>(s)].toInt());
    }
}

void KeyBoardString::updateControls()
{
    const bool blocked = m_sending || runInProgress() || !m_codesTaken;
    m_keyboard->setEnabled(!blocked);
    m_command200->setEnabled(!blocked);
    m_command3->setEnabled(!blocked);
    m_command4->setEnabled(!blocked);
    m_command2->setEnabled(!blocked);
    m_command5->setEnabled(!m_sending);
}

void KeyBoardString::closeEvent(QCloseEvent *event)
{
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Every way of closing ends here: OK, Set, Cancel, Escape, the close box.
void KeyBoardString::done(int result)
{
    if (m_sending)
        return;
    const bool wasOpen = m_prepared || isVisible();
    const bool stored = m_stored;
    if (m_codesTaken && !m_stored)
        restoreSavedCodes();
    m_codesTaken = false;
    m_keyboard->clearLatches();
    m_prepared = false;
    QDialog::done(result);
    if (wasOpen)
        emit closed(stored);
}

void redrawStringCaptions(const KeyTables &tables, const PositionButton &keyButton)
{
    for (int n = 1; n <= KeyCount; ++n) {
        if (!tables.KeyTable[static_cast<std::size_t>(n)].IsString)
            continue;
        if (QAbstractButton *button = keyButton(n))
            button->setText(QStringLiteral("String"));
    }
}

} // namespace vextrel
