#include "ui/main/form7.h"

#include "core/programallscope.h"
#include "core/tables.h"
#include "core/tokentext.h"
#include "link/keyboardlink.h"
#include "tester/keystate.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programicon.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/editors/keyboardlock.h"
#include "ui/main/keydelay.h"
#include "ui/main/keyeditorhost.h"
#include "ui/main/programallrunner.h"
#include "ui/main/recentfiles.h"
#include "ui/main/tablehistory.h"
#include "ui/tester/frmvirkey.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/rtbsyntax.h"
#include "ui/widgets/toolbarpicture.h"
#include "ui/widgets/userdialogs.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QUndoStack>
#include <QUrl>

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

// Between closing a tester and opening the next.
constexpr int TesterOpeningWaitMs = 100;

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
    useWindowFont(this);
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
    buildCollaborators();
    connectGrid();

    Refreshkb();
    buildHistory();
    // A settings file dropped onto the window is read as ReadFile reads it.
    setAcceptDrops(true);

    adjustSize();
    setFixedSize(sizeHint());
}

Form7::~Form7()
{
    // The children go before the window: the stack's clearing and an editor
    // closing on the way must not reach a history or a window half gone.
    if (m_history) {
        m_history->stack().disconnect(this);
        m_editors->disconnect(m_history);
        m_history->disconnect(this);
    }
}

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

    // Undo and Redo of the changes to the tables, after the File menu.
    m_editMenu = namedMenu("editMenu", tr("&Edit"), this);
    m_undo = namedAction("undo", tr("&Undo"), this);
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = namedAction("redo", tr("&Redo"), this);
    m_redo->setShortcut(QKeySequence::Redo);
    m_editMenu->addAction(m_undo);
    m_editMenu->addAction(m_redo);
    bar->addMenu(m_editMenu);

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
    addAction(m_undo);
    addAction(m_redo);

    // Every command is reached through its action, from the menus, the
    // shortcuts and the toolbar pictures alike.
    connect(m_readf, &QAction::triggered, this, &Form7::readFile);
    connect(m_writef, &QAction::triggered, this, &Form7::writeFile);
    connect(m_printToFile, &QAction::triggered, this, &Form7::printToFile);
    connect(m_keyDelaytime, &QAction::triggered, this, &Form7::openKeyDelay);
    connect(m_testKey, &QAction::triggered, this, &Form7::testKey);
    connect(m_programAll, &QAction::triggered, this, &Form7::programAll);
    connect(m_exitme, &QAction::triggered, this, &Form7::close);
    connect(m_singleKeydefine2, &QAction::triggered, this,
            [this] { m_editors->open(KeyEditorHost::Editor::SingleKey, selected()); });
    connect(m_stringKeydefine2, &QAction::triggered, this,
            [this] { m_editors->open(KeyEditorHost::Editor::StringKey, selected()); });
    connect(m_keyLockDefine2, &QAction::triggered, this,
            [this] { m_editors->open(KeyEditorHost::Editor::KeyLock, selected()); });
    connect(m_copySetting, &QAction::triggered, this, &Form7::copySetting);
    connect(m_pasteSetting, &QAction::triggered, this, &Form7::pasteSetting);
    connect(m_undo, &QAction::triggered, this, &Form7::undo);
    connect(m_redo, &QAction::triggered, this, &Form7::redo);

    // Everything that could start a second command sequence, open a file or
    // end the program while the keyboard is being programmed. The File
    // menu's shortcuts and the copy and paste shortcuts would otherwise still
    // reach their commands.
    m_runControls = new QActionGroup(this);
    m_runControls->setObjectName(QStringLiteral("runControls"));
    m_runControls->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction *action : {m_testKey, m_programAll, m_readf, m_writef, m_printToFile, m_exitme,
                            m_keyDelaytime, m_copySetting, m_pasteSetting, m_undo, m_redo})
        m_runControls->addAction(action);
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
    m_grid = new KeyGrid(m_tables, client);
}

void Form7::buildDescription(QWidget *client)
{
    m_text1 = new QLineEdit(client);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(1440, 6480, 9495, 615));
    m_text1->setReadOnly(true);
    m_text1->setFocusPolicy(Qt::NoFocus);
    m_text1->setAcceptDrops(false); // a file dropped here goes to the window
    m_text1->setAlignment(Qt::AlignCenter);
    // Read by a screen reader as the line that describes the key.
    m_text1->setAccessibleName(tr("Key description"));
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
    m_rtb2->setAccessibleName(tr("Key string"));
    m_rtb2->setAcceptDrops(false);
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
    // The settings file last read or written, and whether the tables have
    // changed since; hidden until there is one.
    m_fileLabel = new QLabel(line);
    m_fileLabel->setObjectName(QStringLiteral("fileStatus"));
    // Its font before the status line measures it: an empty label keeps the
    // height it was first measured at, whatever font it gets later.
    m_fileLabel->setFont(windowFont());
    m_fileLabel->hide();
    line->addPermanentWidget(m_fileLabel);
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
    return m_grid->key(n);
}

KeyButton *Form7::Cmd3(int i) const
{
    return m_grid->lock(i);
}

void Form7::Refreshkb()
{
    m_grid->refreshAll();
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

void Form7::buildCollaborators()
{
    m_files = new FileCommands(m_tables, m_dialogs, *this);
    connect(m_files, &FileCommands::fileRead, this, &Form7::fileRead);
    connect(m_files, &FileCommands::fileWritten, this, &Form7::fileWritten);
    m_editors = new KeyEditorHost(m_tables, m_link, m_dialogs, *this, *m_grid);
    connect(m_editors, &KeyEditorHost::definitionStored, this, &Form7::definitionStored);
    connect(m_editors, &KeyEditorHost::keyCaptionsRedrawn, this, &Form7::keyTableChanged);
    m_runner = new ProgramAllRunner(m_tables, m_link, m_dialogs, *this, *m_grid, *m_progress,
                                    *m_runControls,
                                    {m_kdefine, m_keyLockDefine, m_cp, m_filef, m_editMenu});
    connect(m_runner, &ProgramAllRunner::runningChanged, m_editors,
            &KeyEditorHost::runStateChanged);
}

// After the grid has its first captions: the history starts from them.
void Form7::buildHistory()
{
    m_history = new TableHistory(m_tables, *m_grid, this);
    QUndoStack &stack = m_history->stack();
    connect(&stack, &QUndoStack::indexChanged, this, &Form7::updateUndoActions);
    connect(&stack, &QUndoStack::cleanChanged, this, &Form7::updateFileStatus);
    connect(m_history, &TableHistory::restored, this, &Form7::restored);
    connect(m_editors, &KeyEditorHost::captionsRedrawn, m_history, &TableHistory::captionsRedrawn);
    connect(m_editors, &KeyEditorHost::definitionSent, m_history, &TableHistory::markLastSent);
    connect(m_editors, &KeyEditorHost::editorOpenChanged, this, &Form7::updateUndoActions);
    updateUndoActions();

    m_recent = new RecentFiles(*m_filef);
    connect(m_recent, &RecentFiles::chosen, this, &Form7::openRecentFile);
}

Form7::FileOutcome Form7::readFile()
{
    return m_files->readFile();
}

Form7::FileOutcome Form7::writeFile()
{
    return m_files->writeFile();
}

Form7::FileOutcome Form7::printToFile()
{
    return m_files->printToFile();
}

Form7::FileOutcome Form7::readFileAt(const QString &path)
{
    if (ProgramAllScope::running(m_tables))
        return FileOutcome::Cancelled;
    return m_files->readFileAt(path);
}

Form7::FileOutcome Form7::openRecentFile(const QString &path)
{
    if (ProgramAllScope::running(m_tables))
        return FileOutcome::Cancelled;
    if (!QFileInfo(path).isFile()) {
        m_recent->remove(path);
        m_dialogs.warning(this, programTitle(),
                          tr("%1\nno longer exists; it was taken off the recent files.")
                              .arg(QDir::toNativeSeparators(path)));
        return FileOutcome::Failed;
    }
    return m_files->readFileAt(path);
}

void Form7::fileRead(const QString &path)
{
    Refreshkb();
    keyTableChanged();
    m_history->record(tr("Read %1").arg(QFileInfo(path).fileName()), {});
    m_history->stack().setClean();
    m_currentFile = QFileInfo(path).absoluteFilePath();
    m_recent->add(path);
    updateFileStatus();
}

void Form7::fileWritten(const QString &path)
{
    m_history->stack().setClean();
    m_currentFile = QFileInfo(path).absoluteFilePath();
    m_recent->add(path);
    updateFileStatus();
}

void Form7::updateFileStatus()
{
    if (m_currentFile.isEmpty())
        return;
    const bool changed = !m_history->stack().isClean();
    // A long name is shortened in the middle, leaving room for the backend's
    // name and the notes the status line shows.
    const QString name = m_fileLabel->fontMetrics().elidedText(
        QFileInfo(m_currentFile).fileName(), Qt::ElideMiddle, ClientWidth / TwipsPerPixel / 4);
    m_fileLabel->setText(changed ? tr("%1 (changed)").arg(name) : name);
    m_fileLabel->setToolTip((changed
                                 ? tr("%1\nThe tables have changed since it was read or written.")
                                 : tr("%1\nThe tables are as it was read or written."))
                                .arg(QDir::toNativeSeparators(m_currentFile)));
    m_fileLabel->show();
}

// ---- Undo and redo ----

void Form7::updateUndoActions()
{
    const QUndoStack &stack = m_history->stack();
    const bool editing = m_editors->editorOpen();
    m_undo->setEnabled(stack.canUndo() && !editing);
    m_redo->setEnabled(stack.canRedo() && !editing);
    m_undo->setText(stack.canUndo() ? tr("&Undo %1").arg(stack.undoText()) : tr("&Undo"));
    m_redo->setText(stack.canRedo() ? tr("&Redo %1").arg(stack.redoText()) : tr("&Redo"));
}

void Form7::undo()
{
    if (ProgramAllScope::running(m_tables) || m_editors->editorOpen())
        return;
    m_history->stack().undo();
}

void Form7::redo()
{
    if (ProgramAllScope::running(m_tables) || m_editors->editorOpen())
        return;
    m_history->stack().redo();
}

// The tables and the captions are back as they were; the description line
// follows, and the settings count as changed.
void Form7::restored(bool undone, bool sent, GridPosition position)
{
    Q_UNUSED(undone);
    m_files->setSettingsSaved(false);
    const int hover = m_hoverKey;
    keyTableChanged();
    if (hover > 0) {
        describeKeyUnderPointer(hover);
    } else {
        m_text1->clear();
        m_rtb2->hide();
    }
    if (sent) {
        const QString where = position.isLock() ? tr("key lock %1").arg(position.number)
                                                : tr("key %1").arg(position.number);
        statusBar()->showMessage(
            tr("Not sent: the keyboard keeps what Set sent to %1 until the next Program All "
               "or Set.")
                .arg(where));
    } else {
        statusBar()->clearMessage();
    }
}

// ---- Drop ----

// One local file, and not while the keyboard is being programmed.
QString Form7::droppedFile(const QMimeData *mime) const
{
    if (!mime || ProgramAllScope::running(m_tables) || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString path = urls.front().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

void Form7::dragEnterEvent(QDragEnterEvent *event)
{
    if (droppedFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void Form7::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void Form7::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_files->readFileAt(path);
}

bool Form7::programAll()
{
    return m_runner->run();
}

void Form7::openKeyDelay()
{
    keydelay dialog(m_link, m_dialogs, this);
    dialog.exec();
}

const KeyDef &Form7::CopyBuffer() const
{
    return m_editors->copyBuffer();
}

const QString &Form7::CopyCaption() const
{
    return m_editors->copyCaption();
}

void Form7::copySetting()
{
    m_editors->copySetting(selected());
}

void Form7::pasteSetting()
{
    m_editors->pasteSetting(selected());
}

KeyBoardSingle *Form7::singleKeyEditor() const
{
    return m_editors->singleKeyEditor();
}

KeyBoardString *Form7::stringKeyEditor() const
{
    return m_editors->stringKeyEditor();
}

KeyBoardLock *Form7::keyLockEditor() const
{
    return m_editors->keyLockEditor();
}

// ---- Selection and the popups ----

// A press opens a popup and pushes nothing down; a click still comes from
// the accessibility tools' "press" and selects the position.
void Form7::connectGrid()
{
    connect(m_grid, &KeyGrid::pressedWith, this, &Form7::pressedWith);
    connect(m_grid, &KeyGrid::clicked, this, &Form7::select);
    connect(m_grid, &KeyGrid::pointerOver, this, [this](GridPosition position) {
        if (position.isLock())
            describeLockUnderPointer(position.number);
        else
            describeKeyUnderPointer(position.number);
    });
    connect(m_grid, &KeyGrid::focused, this, &Form7::describeFocused);
}

void Form7::select(GridPosition position)
{
    m_currentKey = position.number;
    m_currentIsLock = position.isLock();
    m_files->setSettingsSaved(false);
}

GridPosition Form7::selected() const
{
    return {m_currentIsLock ? GridPosition::Kind::Lock : GridPosition::Kind::Key, m_currentKey};
}

// On a key the right button offers copy and paste, any other the two key
// editors; on a key-lock position every button offers the key lock editor.
// The item chosen runs before this returns.
// A popup opened from the keyboard starts on its first item that can be
// chosen, as a menu opened from the menu bar by keyboard does; one opened by
// the mouse starts with no item current (a closed menu forgets its current
// item).
void Form7::pressedWith(GridPosition position, Qt::MouseButton button, const QPoint &globalPos,
                        bool fromKeyboard)
{
    select(position);
    QMenu *popup = position.isLock() ? m_keyLockDefine
        : button == Qt::RightButton  ? m_cp
                                     : m_kdefine;
    if (fromKeyboard) {
        for (QAction *action : popup->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                popup->setActiveAction(action);
                break;
            }
        }
    }
    m_dialogs.popupMenu(popup, globalPos);
}

void Form7::definitionStored(GridPosition position, bool pasted)
{
    m_files->setSettingsSaved(false);
    keyTableChanged();
    const QString text = pasted ? tr("Paste onto key %1")
        : position.isLock()     ? tr("Define key lock %1")
                                : tr("Define key %1");
    m_history->record(text.arg(position.number), position);
}

// The description drawn last may no longer be what the table holds: the
// position it describes is described again at once (a paste made from the
// keyboard leaves the pointer where it was), and the key under the pointer
// afresh on its next move.
void Form7::keyTableChanged()
{
    m_hoverKey = -1;
    if (m_described.number != 0)
        describe(m_described);
}

// ---- The description line ----

void Form7::describeKeyUnderPointer(int n)
{
    if (n == m_hoverKey)
        return;
    m_hoverKey = n;
    describe({GridPosition::Kind::Key, n});
}

// Drawn on every move; the next key is described afresh afterwards.
void Form7::describeLockUnderPointer(int i)
{
    describe({GridPosition::Kind::Lock, i});
    m_hoverKey = -1;
}

// The focused button is described as the pointer's is. The pointer wins
// while it moves: its next move describes the key under it, even the one it
// described before the focus moved.
void Form7::describeFocused(GridPosition position)
{
    describe(position);
    m_hoverKey = -1;
}

// The token box keeps what it shows.
void Form7::pointerOverBackground()
{
    m_text1->clear();
    m_hoverKey = -1;
    m_described = {};
}

// The description line for a position, also told to a screen reader as the
// button's description.
void Form7::describe(GridPosition position)
{
    const Description description = position.isLock() ? describeLock(m_tables, position.number)
                                                      : describeKey(m_tables, position.number);
    showDescription(description);
    m_grid->setSpokenDescription(position, m_text1->text());
    m_described = position;
}

void Form7::showDescription(const Description &description)
{
    m_text1->setText(latin1Text(description.plainText));
    switch (description.tokenBox) {
    case Description::TokenBox::Hide:
        m_rtb2->hide();
        break;
    case Description::TokenBox::Show:
        m_rtb2->setText(latin1Text(description.tokenText));
        m_rtb2->show();
        break;
    case Description::TokenBox::Keep:
        m_rtb2->setText(latin1Text(description.tokenText));
        break;
    }
}

bool Form7::eventFilter(QObject *watched, QEvent *event)
{
    // Moves over the frames and controls reach the client too (the buttons
    // keep theirs): only the client's own area is background.
    if (watched == m_client && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (!m_client->childAt(move->position().toPoint()))
            pointerOverBackground();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- TestKey: the key tester over the grid ----

// True, after telling the user, when the tester must not open now: its key
// delay command would be refused, or would come between the bytes of a run.
bool Form7::testKeyRefused()
{
    if (ProgramAllScope::running(m_tables)) {
        m_dialogs.warning(this, programTitle(),
                          tr("The keyboard is being programmed.\n"
                             "TestKey can start when Program All has finished."));
        return true;
    }
    if (m_link.busy()) {
        m_dialogs.warning(this, programTitle(),
                          tr("Another command is still being sent to the keyboard.\n"
                             "TestKey can start when it has finished."));
        return true;
    }
    return false;
}

frmVirKey *Form7::keyTester() const
{
    return m_tester;
}

void Form7::testKey()
{
    // Events flow during the wait below: a second TestKey then is the same
    // request, not a second tester.
    if (m_testKeyWaiting || m_closed)
        return;
    if (testKeyRefused())
        return;
    if (m_tester && !m_tester->close())
        return;

    m_testKeyWaiting = true;
    m_link.PaceDelay(TesterOpeningWaitMs);
    m_testKeyWaiting = false;
    // The window may have closed meanwhile, or a command may have started.
    if (m_closed || testKeyRefused())
        return;

    QPointer<frmVirKey> tester
        = new frmVirKey(m_tables, m_link, m_dialogs, *m_keyStates, *m_grid, this);
    tester->setKeyEventFilter(m_keyFilter.get());
    m_tester = tester;
    tester->exec();
    if (tester) {
        // The modal loop also ends when the application quits; a tester that
        // is still open closes here (or, if its opening never ran, is only
        // destroyed: white keys, nothing sent).
        tester->close();
        delete tester;
    }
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
    if (!SettingsSaved()) {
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
    KeyBoardLock *lockEditor = m_editors->keyLockEditor();
    if (lockEditor && lockEditor->isVisible() && !lockEditor->cancel()) {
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
