// The windows read the same on any colour scheme and under any desktop font:
// under a dark palette every caption stands out from its face, and under a
// large application font (set before or after the window is built, for all
// widgets or per class, with a style sheet or without) every window draws
// pixel for pixel as under the default font.
#include "core/tokentext.h"
#include "tester/keystate.h"
#include "testsupport/editorfixture.h"
#include "testsupport/uifixture.h"
#include "ui/editors/keyboardlock.h"
#include "ui/editors/keyboardsingle.h"
#include "ui/editors/keyboardstring.h"
#include "ui/editors/latchbutton.h"
#include "ui/editors/onscreenkeyboard.h"
#include "ui/editors/screenkey.h"
#include "ui/main/keydelay.h"
#include "ui/tester/frmvirkey.h"
#include "ui/widgets/keybutton.h"
#include "ui/widgets/rtbsyntax.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace vextrel;
using namespace vextrel::test;

namespace {

enum class Which { Main, SingleKey, StringKey, KeyLock, Tester, KeyDelay };

QString nameOf(Which which)
{
    switch (which) {
    case Which::Main:
        return QStringLiteral("main window");
    case Which::SingleKey:
        return QStringLiteral("single key editor");
    case Which::StringKey:
        return QStringLiteral("string key editor");
    case Which::KeyLock:
        return QStringLiteral("key lock editor");
    case Which::Tester:
        return QStringLiteral("key tester");
    case Which::KeyDelay:
        return QStringLiteral("key delay dialog");
    }
    return {};
}

constexpr double EnabledContrast = 3.0;
constexpr double DisabledContrast = 1.5;

const Which AllWindows[] = {Which::Main,    Which::SingleKey, Which::StringKey,
                            Which::KeyLock, Which::Tester,    Which::KeyDelay};

// A common dark scheme (Fusion with a dark palette, as qt6ct's "darker"
// gives it): light text on dark faces and bases.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53);
    const QColor base(42, 42, 42);
    const QColor text(240, 240, 240);
    const QColor off(127, 127, 127);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, off);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Light, QColor(90, 90, 90));
    dark.setColor(QPalette::Midlight, QColor(70, 70, 70));
    dark.setColor(QPalette::Mid, QColor(45, 45, 45));
    dark.setColor(QPalette::Dark, QColor(30, 30, 30));
    dark.setColor(QPalette::Shadow, QColor(10, 10, 10));
    dark.setColor(QPalette::Link, QColor(42, 130, 218));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, off);
    return dark;
}

// WCAG 2 relative luminance and contrast ratio (1 to 21).
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
        + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text with every character but line breaks and mnemonic markers a
// blank: the caption's place and lines stay, its ink goes.
QString blanked(const QString &text)
{
    QString blank = text;
    for (QChar &c : blank) {
        if (c != u'\n' && c != u'&')
            c = u' ';
    }
    return blank;
}

// A caption of a window and the way to take its ink away and give it back.
struct Caption
{
    QWidget *widget;
    QString name;
    std::function<void(bool blank)> show;
};

QList<Caption> captionsOf(QWidget *window)
{
    QList<Caption> captions;
    const auto add = [&captions](QWidget *widget, const QString &what, const QString &text,
                                 std::function<void(const QString &)> set) {
        if (text.trimmed().isEmpty())
            return;
        captions.append(
            {widget, widget->objectName() + QLatin1Char(' ') + what, [set, text](bool blank) {
                 set(blank ? blanked(text) : text);
             }});
    };
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        // Not a caption the user sees when another control covers it (the
        // on-screen keys under the modifier buttons).
        const QPoint centre = widget->mapTo(window, widget->rect().center());
        const QWidget *top = window->childAt(centre);
        if (top && top != widget && !widget->isAncestorOf(top))
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            add(button, button->text(), button->text(),
                [button](const QString &t) { button->setText(t); });
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            add(label, label->text(), label->text(),
                [label](const QString &t) { label->setText(t); });
        } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
            add(frame, frame->title(), frame->title(),
                [frame](const QString &t) { frame->setTitle(t); });
        } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            add(line, line->text(), line->text(), [line](const QString &t) { line->setText(t); });
        } else if (auto *box = qobject_cast<QTextEdit *>(widget)) {
            add(box, box->toPlainText(), box->toPlainText(),
                [box](const QString &t) { box->setPlainText(t); });
        } else if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
            for (QAction *action : bar->actions()) {
                add(bar, action->text(), action->text(),
                    [action](const QString &t) { action->setText(t); });
            }
        }
    }
    return captions;
}

// How clearly the caption stands out from what lies under it: the widget is
// grabbed with its caption and without it (blanks in its place), and of
// every pixel the caption changed, the contrast between the two is taken;
// the caption's figure is the highest, the contrast of its full-strength
// ink. 1 when the caption changed no pixel at all (white on white).
double captionContrast(const Caption &caption)
{
    const QImage inked = caption.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    caption.show(true);
    const QImage bare = caption.widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    caption.show(false);
    double best = 1.0;
    if (inked.size() != bare.size())
        return best;
    for (int y = 0; y < inked.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(inked.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(bare.constScanLine(y));
        for (int x = 0; x < inked.width(); ++x) {
            if (a[x] != b[x])
                best = std::max(best, contrast(a[x], b[x]));
        }
    }
    return best;
}

void describeUnderPointer(QWidget *button)
{
    const QPoint centre = button->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(button->mapToGlobal(centre)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
}

void clickCaption(EditorWindow &editor, const QString &caption)
{
    OnScreenKeyboard *keyboard = editor.keyboard();
    for (int i = 0; i <= 104; ++i) {
        ScreenKey *key = keyboard->Command1(i);
        if (key && key->isEnabled() && key->text() == caption) {
            QTest::mouseClick(key, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no on-screen key ") + caption));
}

// One window as a user sees it, over its own rig: the main window with a
// string key described and two keys lit red as the tester lights them, an
// editor with a modifier and a key chosen, the tester and the key delay
// dialog opened.
struct Shown
{
    explicit Shown(const KeyTables &tables)
        : rig(tables)
    {
    }

    Rig rig;
    KeyStates keys;
    std::unique_ptr<QWidget> own;
    QWidget *window = nullptr;
};

std::unique_ptr<Shown> show(Which which, const KeyTables &tables)
{
    auto shown = std::make_unique<Shown>(tables);
    Rig &rig = shown->rig;
    Form7 &main = rig.window();
    const auto editor = [&](std::unique_ptr<EditorWindow> made, int position,
                            std::initializer_list<const char *> clicks) {
        EditorWindow *raw = made.get();
        shown->own = std::move(made);
        shown->window = raw;
        raw->openFor(position);
        for (const char *click : clicks) {
            const QString name = QString::fromLatin1(click);
            if (raw->keyboard()->findChild<LatchButton *>(name))
                clickOnKeyboard(*raw, name);
            else
                clickCaption(*raw, name);
        }
    };
    switch (which) {
    case Which::Main: {
        main.show();
        for (int n = 1; n <= KeyCount; ++n) {
            if (main.Command2(n)->text() == QStringLiteral("String")) {
                describeUnderPointer(main.Command2(n));
                break;
            }
        }
        main.Command2(1)->setBackground(QColor(255, 0, 0));
        main.Command2(40)->setBackground(QColor(255, 0, 0));
        shown->window = &main;
        break;
    }
    case Which::SingleKey:
        editor(std::make_unique<KeyBoardSingle>(rig.tables, rig.link, rig.dialogs), 27,
               {"CtrlL", "a(A)"});
        break;
    case Which::StringKey:
        editor(std::make_unique<KeyBoardString>(rig.tables, rig.link, rig.dialogs), 28,
               {"shiftL", "a(A)", "shiftL", "b(B)", "1(!)"});
        break;
    case Which::KeyLock:
        editor(std::make_unique<KeyBoardLock>(rig.tables, rig.link, rig.dialogs), 3,
               {"AltL", "F1"});
        break;
    case Which::Tester: {
        auto tester = std::make_unique<frmVirKey>(rig.tables, rig.link, rig.dialogs, shown->keys,
                                                  main.keyGrid(), &main);
        tester->show();
        shown->window = tester.get();
        shown->own = std::move(tester);
        break;
    }
    case Which::KeyDelay: {
        auto dialog = std::make_unique<keydelay>(rig.link, rig.dialogs);
        dialog->show();
        // The dial turns on a timer; held at its first picture, two grabs
        // of the dialog show the same.
        if (auto *timer = dialog->findChild<QTimer *>(QStringLiteral("Timer1")))
            timer->stop();
        shown->window = dialog.get();
        shown->own = std::move(dialog);
        break;
    }
    }
    QCoreApplication::processEvents();
    return shown;
}

QImage grabbed(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How a large desktop font reaches the application.
enum class FontWay {
    BeforeBuilt, // QApplication::setFont before the window is made
    AfterBuilt, // ... after it is shown
    PerClass, // a platform theme's per-class fonts, after it is shown
    WithStyleSheet, // an application style sheet (no font in it), before
};

QFont classicFontForTest()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

QFont largeFont()
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(14);
    return font;
}

const char *const FontClasses[]
    = {"QAbstractButton", "QPushButton", "QToolButton", "QLabel",     "QGroupBox",
       "QLineEdit",       "QTextEdit",   "QMenuBar",    "QStatusBar", "QWidget"};

} // namespace

Q_DECLARE_METATYPE(Which)
Q_DECLARE_METATYPE(FontWay)
Q_DECLARE_METATYPE(WordClass)

class TestAppearance : public EditorTestCase
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captionsStandOutUnderDarkPalette_data();
    void captionsStandOutUnderDarkPalette();
    void captionsStandOutUnderDefaultPalette_data();
    void captionsStandOutUnderDefaultPalette();
    void windowsIgnoreApplicationFont_data();
    void windowsIgnoreApplicationFont();
    void darkPaletteReachesWhatIsNotFixed();
    void tokenWordsStandOutUnderDarkPalette_data();
    void tokenWordsStandOutUnderDarkPalette();

private:
    void captionsStandOut(const QPalette &palette);

    QFont m_font;
    QPalette m_palette;
};

void TestAppearance::init()
{
    m_font = QApplication::font();
    m_palette = QApplication::palette();
}

void TestAppearance::cleanup()
{
    qApp->setStyleSheet(QString());
    for (const char *cls : FontClasses)
        QApplication::setFont(m_font, cls);
    QApplication::setFont(m_font);
    QApplication::setPalette(m_palette);
}

void TestAppearance::captionsStandOutUnderDarkPalette_data()
{
    QTest::addColumn<Which>("which");
    for (const Which which : AllWindows)
        QTest::newRow(qPrintable(nameOf(which))) << which;
}

void TestAppearance::captionsStandOutUnderDarkPalette()
{
    captionsStandOut(darkPalette());
}

void TestAppearance::captionsStandOutUnderDefaultPalette_data()
{
    captionsStandOutUnderDarkPalette_data();
}

void TestAppearance::captionsStandOutUnderDefaultPalette()
{
    captionsStandOut(QApplication::palette());
}

// Every visible caption (button text, label, frame title, text box, menu
// title) of the window has a contrast of at least 3:1 against what lies
// under it (WCAG's figure for large text and controls); a caption of a
// control that is off, which WCAG leaves out, still at least 1.5:1, so that
// it is there to be read (not white on white).
void TestAppearance::captionsStandOut(const QPalette &palette)
{
    QFETCH(Which, which);
    QApplication::setPalette(palette);
    const auto shown = show(which, shipped());
    const QList<Caption> captions = captionsOf(shown->window);
    QVERIFY(captions.size() >= 3);
    // The lowest figure of the enabled captions and of those that are off.
    double lowest[2] = {21, 21};
    QString lowestName[2];
    QStringList faint;
    for (const Caption &caption : captions) {
        const double figure = captionContrast(caption);
        const bool enabled = caption.widget->isEnabled();
        if (figure < lowest[enabled]) {
            lowest[enabled] = figure;
            lowestName[enabled] = caption.name.simplified();
        }
        if (figure < (enabled ? EnabledContrast : DisabledContrast))
            faint << QStringLiteral("%1 (%2:1)").arg(caption.name).arg(figure, 0, 'f', 2);
    }
    qInfo("%s: %lld captions; lowest contrast %.2f:1 (%s)%s", qPrintable(nameOf(which)),
          static_cast<long long>(captions.size()), lowest[1], qPrintable(lowestName[1]),
          lowestName[0].isEmpty() ? ""
                                  : qPrintable(QStringLiteral(", of those off %1:1 (%2)")
                                                   .arg(lowest[0], 0, 'f', 2)
                                                   .arg(lowestName[0])));
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(", "))));
}

void TestAppearance::windowsIgnoreApplicationFont_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<FontWay>("way");
    const struct
    {
        const char *name;
        FontWay way;
    } ways[] = {{"set before", FontWay::BeforeBuilt},
                {"set after", FontWay::AfterBuilt},
                {"per class", FontWay::PerClass},
                {"style sheet", FontWay::WithStyleSheet}};
    for (const auto &way : ways) {
        for (const Which which : AllWindows)
            QTest::addRow("%s, %s", qPrintable(nameOf(which)), way.name) << which << way.way;
    }
}

// A 14 pt desktop font leaves every window as it is under the default font,
// to the pixel.
void TestAppearance::windowsIgnoreApplicationFont()
{
    QFETCH(Which, which);
    QFETCH(FontWay, way);
    const QFont large = largeFont();
    if (way == FontWay::WithStyleSheet)
        qApp->setStyleSheet(QStringLiteral("QToolTip { padding: 1px; }"));

    QImage expected;
    {
        const auto shown = show(which, shipped());
        expected = grabbed(shown->window);
    }
    QVERIFY(!expected.isNull());

    if (way == FontWay::BeforeBuilt || way == FontWay::WithStyleSheet)
        QApplication::setFont(large);
    const auto shown = show(which, shipped());
    if (way == FontWay::AfterBuilt)
        QApplication::setFont(large);
    if (way == FontWay::PerClass) {
        for (const char *cls : FontClasses)
            QApplication::setFont(large, cls);
    }
    const QImage actual = grabbed(shown->window);
    QCOMPARE(actual.size(), expected.size());
    if (actual != expected) {
        int differing = 0;
        QRect where;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                if (actual.pixel(x, y) != expected.pixel(x, y)) {
                    ++differing;
                    where |= QRect(x, y, 1, 1);
                }
            }
        }
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ, within (%2,%3) %4x%5")
                             .arg(differing)
                             .arg(where.x())
                             .arg(where.y())
                             .arg(where.width())
                             .arg(where.height())));
    }
}

// What no layout fixes follows the scheme: the window's background is dark
// under the dark palette; the fixed faces and their partners are not.
void TestAppearance::darkPaletteReachesWhatIsNotFixed()
{
    QApplication::setPalette(darkPalette());
    const auto shown = show(Which::Main, shipped());
    const QImage picture = grabbed(shown->window);
    auto *client = shown->window->findChild<QWidget *>(QStringLiteral("client"));
    QVERIFY(client);
    const QPoint empty = client->mapTo(shown->window, QPoint(5, client->height() - 60));
    QCOMPARE(QColor(picture.pixel(empty)), darkPalette().color(QPalette::Window));
    // The black "Program" arrow keeps the light ground it is drawn for.
    auto *program = shown->window->findChild<QWidget *>(QStringLiteral("Image3"));
    QVERIFY(program);
    const QPoint corner = program->mapTo(shown->window, QPoint(0, 0));
    QCOMPARE(QColor(picture.pixel(corner)), QColor(239, 239, 239));
    KeyButton *key = shown->rig.window().Command2(2);
    QCOMPARE(key->palette().color(QPalette::ButtonText), QColor(Qt::black));
    QCOMPARE(key->background(), QColor(Qt::white));
}

void TestAppearance::tokenWordsStandOutUnderDarkPalette_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<WordClass>("cls");
    QTest::newRow("other word (black)") << QStringLiteral("xyz") << WordClass::Other;
    QTest::newRow("key name (red)") << QStringLiteral("PAGEDOWN") << WordClass::KeyName;
    QTest::newRow("shifted character (blue)") << QStringLiteral("<A>") << WordClass::ShiftedChar;
}

// Each word class's colour, in the token box as the string key editor and
// the main window's description line have it, stands out from the box's
// base under a dark scheme (black "other" words sat on dark grey).
void TestAppearance::tokenWordsStandOutUnderDarkPalette()
{
    QFETCH(QString, word);
    QFETCH(WordClass, cls);
    QCOMPARE(ClassifyWord(word.toStdString()), cls);
    QApplication::setPalette(darkPalette());
    QWidget window;
    window.resize(300, 60);
    auto *box = new rtbSyntax(&window);
    box->setGeometry(0, 0, 300, 60);
    box->setFont(classicFontForTest());
    box->setText(word);
    window.show();
    QCoreApplication::processEvents();
    const Caption caption {box, word, [box, word](bool blank) {
                               box->setText(blank ? blanked(word) : word);
                           }};
    const double figure = captionContrast(caption);
    qInfo("%s: %.2f:1", qPrintable(word), figure);
    QVERIFY2(figure >= EnabledContrast, qPrintable(QString::number(figure)));
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
