#include "ui/main/form7.h"

#include "core/captions.h"
#include "core/programallscope.h"
#include "core/tables.h"
#include "link/keyboardlink.h"
#include "tester/keystate.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programicon.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/keyboardlock.h"
#include "ui/tester/frmvirkey.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/rtbsyntax.h"
#include "ui/widgets/toolbarpicture.h"
#include "ui/widgets/userdialogs.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComplex>

namespace vextrel {

namespace {

// Client area of the window, below the menu bar and above the status line.
constexpr int ClientWidth = 11910;
constexpr int ClientHeight = 8310;

struct PictureLayout
{
    const char *name;
    const char *action; // the objectName of the command it stands for
    int x, y, width, height; // twips
    const char *tooltip;
    const char *labelName;
    const char *labelText;
    const char *qtImage; // the picture among Qt's own, see Form7::toolbarIcon
    int qtImageLargest; // the largest of its sizes the style uses
    QStyle::StandardPixmap fallbackIcon;
};

// The toolbar strip, left to right.
const PictureLayout Pictures[] = {
    {"Img1", "readf", 795, 480, 360, 345, "Read Setting From File", "Label1", "Open File",
     "standardbutton-open", 128, QStyle::SP_DialogOpenButton},
    {"Image1", "writef", 1755, 480, 360, 345, "Write Setting To File", "Label2", "Save File",
     "standardbutton-save", 128, QStyle::SP_DialogSaveButton},
    {"Image2", "PrintToFile", 2595, 480, 360, 345, "Print Setting To File", "Label3", "Print File",
     "viewdetailed", 128, QStyle::SP_FileDialogDetailedView},
    {"Image3", "ProgramAll", 3435, 480, 360, 345, "Program All", "Label4", "Program", "media-play",
     128, QStyle::SP_MediaPlay},
    {"Image4", "TestKey", 4275, 480, 360, 360, "Test Key", "Label5", "Test Key", "computer", 16,
     QStyle::SP_ComputerIcon},
    {"img5", "exitme", 5040, 480, 480, 360, "Exit", "Label6", "Exit", "standardbutton-close", 128,
     QStyle::SP_DialogCloseButton},
};
static_assert(std::size(Pictures) == Form7::ToolbarPictureCount);

// The labels lie at y 840 under their pictures, centred on them.
constexpr int LabelTop = 840;
constexpr int LabelWidth = 840;
constexpr int LabelHeight = 240;
constexpr int StripLeft = 615; // inside the progress bar, 600 to 5775
constexpr int StripRight = 5760;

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

QAction *namedAction(const char *name, const QString &text, QObject *parent)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu *namedMenu(const char *name, const QString &title, QWidget *parent)
{
    auto *menu = new QMenu(title, parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

Form7::Form7(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_keyStates(std::make_unique<KeyStates>())
    , m_keyFilter(std::make_unique<KeyEventFilter>(*m_keyStates))
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(programTitle());
    setWindowIcon(programIcon());
    // Fixed single border: a close box but no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twipsSize(ClientWidth, ClientHeight));
    setCentralWidget(client);
    m_client = client;

    buildMenus();
    buildToolbar(client);
    buildGrid(client);
    buildDescription(client);
    buildStatusLine();
    connectKeyButtons();

    Refreshkb();
    setRunControlsEnabled(true);

    adjustSize();
    setFixedSize(sizeHint());
}

Form7::~Form7() = default;

void Form7::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    m_filef = namedMenu("filef", tr("&File"), this);
    m_readf = namedAction("readf", QStringLiteral("ReadFile"), this);
    m_readf->setShortcut(QKeySequence::Open);
    m_writef = namedAction("writef", QStringLiteral("WriteFile"), this);
    m_writef->setShortcut(QKeySequence::Save);
    m_printToFile = namedAction("PrintToFile", QStringLiteral("PrintToFile"), this);
    m_printToFile->setShortcut(QKeySequence::Print);
    m_filef->addAction(m_readf);
    m_filef->addAction(m_writef);
    m_filef->addAction(m_printToFile);
    bar->addMenu(m_filef);

    // Popup menus of the grid; they never appear in the menu bar.
    m_kdefine = namedMenu("Kdefine", QStringLiteral("Key Define"), this);
    m_singleKeydefine2 = namedAction("SingleKeydefine2", QStringLiteral("SingleKeydefine"), this);
    m_stringKeydefine2 = namedAction("StringKeydefine2", QStringLiteral("StringKeydefine"), this);
    m_kdefine->addAction(m_singleKeydefine2);
    m_kdefine->addAction(m_stringKeydefine2);
    m_keyLockDefine = namedMenu("KeyLockDefine", QStringLiteral("Key Lock Define"), this);
    m_keyLockDefine2 = namedAction("KeyLockDefine2", QStringLiteral("KeyLockDefine"), this);
    m_keyLockDefine->addAction(m_keyLockDefine2);

    m_keyDelaytime = namedAction("KeyDelaytime", QStringLiteral("KeyDelaytime"), this);
    m_testKey = namedAction("TestKey", QStringLiteral("TestKey"), this);
    m_programAll = namedAction("ProgramAll", QStringLiteral("ProgramAll"), this);
    m_exitme = namedAction("exitme", QStringLiteral("Exit"), this);
    m_exitme->setShortcut(QKeySequence::Quit);
    bar->addAction(m_keyDelaytime);
    bar->addAction(m_testKey);
    bar->addAction(m_programAll);
    bar->addAction(m_exitme);

    m_cp = namedMenu("cp", QStringLiteral("cp"), this);
    m_copySetting = namedAction("CopySetting", QStringLiteral("CopySetting"), this);
    m_copySetting->setShortcut(QKeySequence::Copy);
    m_pasteSetting = namedAction("PasteSetting", QStringLiteral("PasteSetting"), this);
    m_pasteSetting->setShortcut(QKeySequence::Paste);
    m_cp->addAction(m_copySetting);
    m_cp->addAction(m_pasteSetting);

    // The shortcuts must work while the File menu and the popups are closed.
    addAction(m_readf);
    addAction(m_writef);
    addAction(m_printToFile);
    addAction(m_exitme);
    addAction(m_copySetting);
    addAction(m_pasteSetting);

    // Every command is reached through its action, from the menus, the
    // shortcuts and the toolbar pictures alike.
    connect(m_readf, &QAction::triggered, this, &Form7::readFile);
    connect(m_writef, &QAction::triggered, this, &Form7::writeFile);
    connect(m_printToFile, &QAction::triggered, this, &Form7::printToFile);
    connect(m_keyDelaytime, &QAction::triggered, this, &Form7::openKeyDelay);
    connect(m_testKey, &QAction::triggered, this, &Form7::testKey);
    connect(m_programAll, &QAction::triggered, this, &Form7::programAll);
    connect(m_exitme, &QAction::triggered, this, &Form7::close);
    connect(m_singleKeydefine2, &QAction::triggered, this, &Form7::openSingleKeyEditor);
    connect(m_stringKeydefine2, &QAction::triggered, this, &Form7::openStringKeyEditor);
    connect(m_keyLockDefine2, &QAction::triggered, this, &Form7::openKeyLockEditor);
    connect(m_copySetting, &QAction::triggered, this, &Form7::copySetting);
    connect(m_pasteSetting, &QAction::triggered, this, &Form7::pasteSetting);
}

// The pictures are Qt's own, the ones its styles draw on a desktop without an
// icon theme, read straight from the resources Qt compiles into its widgets
// library: the same on every desktop, whatever its theme's colours, and
// without the icon theme's first look-up (several milliseconds of start-up;
// the style asks the theme first). A Qt without the image falls back on the
// style.
QIcon Form7::toolbarIcon(const char *qtImage, int largest, QStyle::StandardPixmap fallback) const
{
    static const int Sizes[] = {16, 32, 128};
    QIcon icon;
    for (const int size : Sizes) {
        if (size > largest)
            break;
        const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                 .arg(QLatin1String(qtImage))
                                 .arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon.isNull() ? style()->standardIcon(fallback) : icon;
}

void Form7::buildToolbar(QWidget *client)
{
    QFont regular = font();
    regular.setPointSizeF(8.0);
    for (int k = 0; k < ToolbarPictureCount; ++k) {
        const PictureLayout &layout = Pictures[k];
        auto *action
            = findChild<QAction *>(QLatin1String(layout.action), Qt::FindDirectChildrenOnly);
        Q_ASSERT(action);
        auto *picture = new ToolbarPicture(
            action, toolbarIcon(layout.qtImage, layout.qtImageLargest, layout.fallbackIcon),
            client);
        picture->setObjectName(QLatin1String(layout.name));
        picture->setGeometry(twipsRect(layout.x, layout.y, layout.width, layout.height));
        picture->setToolTip(QLatin1String(layout.tooltip));
        picture->setAccessibleName(QLatin1String(layout.labelText));

        auto *label = new QLabel(QString::fromLatin1(layout.labelText), client);
        label->setObjectName(QString::fromLatin1(layout.labelName));
        label->setFont(regular);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Centred under the picture, but never out of the strip that the
        // progress bar covers.
        const int centre = layout.x + layout.width / 2;
        const int left = qBound(StripLeft, centre - LabelWidth / 2, StripRight - LabelWidth);
        label->setGeometry(twipsRect(left, LabelTop, LabelWidth, LabelHeight));
        m_pictureLabels[k] = label;

        connect(picture, &ToolbarPicture::hovered, this, [this, k] { highlightToolbarLabel(k); });
    }

    // Covers the whole strip while Program All runs.
    m_progress = new QProgressBar(client);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setGeometry(twipsRect(600, 480, 5175, 615));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->hide();
}

void Form7::buildGrid(QWidget *client)
{
    m_frame1 = new QGroupBox(client);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(twipsRect(720, 1320, 10455, 4935));
    for (int n = 1; n <= KeyCount; ++n) {
        const int row = keyRow(n);
        const int column = keyColumn(n);
        auto *button = new KeyButton(m_frame1);
        button->setObjectName(QStringLiteral("Command2_%1").arg(n));
        button->setGeometry(twipsRect(600 + 720 * column, 360 + 720 * row, 615, 615));
        button->setAccessibleDescription(tr("Key %1").arg(n));
        m_keys[n] = button;
    }

    m_frame2 = new QGroupBox(QStringLiteral("KEY LOCK"), client);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(twipsRect(5880, 120, 5295, 1095));
    m_frame2->setFont(classicFont(12));
    QPalette grey = m_frame2->palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    m_frame2->setPalette(grey);
    m_frame2->setAutoFillBackground(true);
    // Owned by the window rather than the frame, and created after the
    // frame's parent, so that the style outlives the frame.
    auto *titleStyle = new InsetFrameTitleStyle;
    titleStyle->setParent(this);
    m_frame2->setStyle(titleStyle);
    // Spelt out in full so that it does not inherit the frame's font.
    QFont buttonFont = m_frame1->font();
    buttonFont.setFamily(buttonFont.family());
    buttonFont.setPointSizeF(buttonFont.pointSizeF());
    for (int i = 1; i <= LockCount; ++i) {
        auto *button = new KeyButton(m_frame2);
        button->setObjectName(QStringLiteral("Cmd3_%1").arg(i));
        button->setGeometry(twipsRect(240 + 840 * (i - 1), 360, 735, 615));
        // The frame's large title font is not meant for the buttons in it.
        button->setFont(buttonFont);
        button->setAccessibleDescription(tr("Key lock position %1").arg(i));
        m_locks[i] = button;
    }
}

void Form7::buildDescription(QWidget *client)
{
    m_text1 = new QLineEdit(client);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(1440, 6480, 9495, 615));
    m_text1->setReadOnly(true);
    m_text1->setFocusPolicy(Qt::NoFocus);
    m_text1->setAlignment(Qt::AlignCenter);
    QFont descriptionFont(QStringLiteral("Times New Roman"));
    descriptionFont.setPointSizeF(14.25);
    descriptionFont.setBold(true);
    m_text1->setFont(descriptionFont);

    // The string view of the description line, the coloured token text of a
    // string key; it covers Text1 while a string key is described.
    m_rtb2 = new rtbSyntax(client);
    m_rtb2->setObjectName(QStringLiteral("rtb2"));
    m_rtb2->setGeometry(twipsRect(240, 6480, 11415, 855));
    m_rtb2->setReadOnly(true);
    m_rtb2->setFocusPolicy(Qt::NoFocus);
    QFont stringFont;
    stringFont.setFamilies({QStringLiteral("System"), QStringLiteral("DejaVu Sans")});
    stringFont.setStyleHint(QFont::SansSerif);
    stringFont.setPointSizeF(9.75);
    stringFont.setBold(true);
    m_rtb2->setFont(stringFont);
    m_rtb2->raise();
    m_rtb2->hide();

    // Pointer moves over the window background empty the description.
    client->setMouseTracking(true);
    client->installEventFilter(this);
}

void Form7::buildStatusLine()
{
    QStatusBar *line = statusBar();
    line->setObjectName(QStringLiteral("statusLine"));
    line->setSizeGripEnabled(false);
    m_backendLabel = new QLabel(line);
    m_backendLabel->setObjectName(QStringLiteral("backendStatus"));
    const std::string where = m_link.port().describe();
    m_backendLabel->setText(fromSystemText(where));
    if (m_link.port().isHardware()) {
        // Bytes go to the real keyboard controller: make that unmistakable.
        QFont bold = m_backendLabel->font();
        bold.setBold(true);
        m_backendLabel->setFont(bold);
    }
    line->addPermanentWidget(m_backendLabel);
}

KeyButton *Form7::Command2(int n) const
{
    return n >= 1 && n <= KeyCount ? m_keys[n] : nullptr;
}

KeyButton *Form7::Cmd3(int i) const
{
    return i >= 1 && i <= LockCount ? m_locks[i] : nullptr;
}

void Form7::Refreshkb()
{
    for (int n = 1; n <= KeyCount; ++n) {
        m_keys[n]->setToolTip(QString::number(n));
        m_keys[n]->setText(buttonCaptionText(keyButtonCaption(m_tables, n)));
    }
    for (int i = 1; i <= LockCount; ++i)
        m_locks[i]->setText(buttonCaptionText(lockButtonCaption(m_tables, i)));
    // One reduced size for all the grid's captions that need one, and one
    // for the key lock's.
    KeyButton::fitCaptions(m_frame1);
    KeyButton::fitCaptions(m_frame2);
}

// The label of the picture last hovered stays bold, also after the pointer
// has left the strip.
void Form7::highlightToolbarLabel(int index)
{
    for (int k = 0; k < ToolbarPictureCount; ++k) {
        QFont labelFont = m_pictureLabels[k]->font();
        if (labelFont.bold() == (k == index))
            continue;
        labelFont.setBold(k == index);
        m_pictureLabels[k]->setFont(labelFont);
    }
}

// Everything that could start a second command sequence, open a file or end
// the program while the keyboard is being programmed. The toolbar pictures
// follow their actions.
void Form7::setRunControlsEnabled(bool enabled)
{
    for (int n = 1; n <= KeyCount; ++n)
        m_keys[n]->setEnabled(enabled);
    for (int i = 1; i <= LockCount; ++i)
        m_locks[i]->setEnabled(enabled);
    m_kdefine->setEnabled(enabled);
    m_keyLockDefine->setEnabled(enabled);
    m_cp->setEnabled(enabled);
    m_testKey->setEnabled(enabled);
    m_programAll->setEnabled(enabled);
    m_filef->setEnabled(enabled);
    m_filef->menuAction()->setEnabled(enabled);
    // The File menu's shortcuts would otherwise still reach its commands.
    m_readf->setEnabled(enabled);
    m_writef->setEnabled(enabled);
    m_printToFile->setEnabled(enabled);
    m_exitme->setEnabled(enabled);
    m_keyDelaytime->setEnabled(enabled);
    // Their shortcuts would otherwise still copy and paste.
    m_copySetting->setEnabled(enabled);
    m_pasteSetting->setEnabled(enabled);
    // The key lock editor stays open beside the window; it follows the run.
    if (m_lockEditor)
        m_lockEditor->runStateChanged();
}

void Form7::closeEvent(QCloseEvent *event)
{
    // No closing while the keyboard is being programmed; the run is not
    // interrupted, and the status line says why the window stays.
    if (ProgramAllScope::running(m_tables)) {
        statusBar()->showMessage(
            tr("Programming the keyboard; the window can close when Program All has finished."),
            5000);
        event->ignore();
        return;
    }
    // Nor while a command is on its way (the key lock editor's Set, the key
    // tester's key delay): the window goes once it has returned.
    if (m_link.busy() || (m_tester && m_tester->isSending())) {
        statusBar()->showMessage(
            tr("Still sending to the keyboard; the window can close when it has finished."), 5000);
        event->ignore();
        return;
    }
    if (!m_settingsSaved) {
        // Only an explicit No discards the work: Esc and the question's close
        // box dismiss it, and the window stays open.
        const auto answer = m_dialogs.question(
            this, programTitle(), QStringLiteral("Want to save setting to file?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, UserDialogs::EscapeDismisses);
        if (answer == QMessageBox::Yes) {
            // Only a file written lets the window go: a cancelled file dialog,
            // a declined overwrite or a failed write keeps the work open.
            if (writeFile() != FileOutcome::Done) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::No) {
            event->ignore(); // the question was dismissed without an answer
            return;
        }
    }
    // An open key lock editor goes with the window, as its Cancel.
    if (m_lockEditor && m_lockEditor->isVisible() && !m_lockEditor->cancel()) {
        event->ignore();
        return;
    }
    // The key tester closes first (white keys, key delay 1), then the window.
    if (m_tester && !m_tester->close()) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

} // namespace vextrel
