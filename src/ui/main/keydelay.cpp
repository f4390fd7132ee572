/*
 * A small dialog that sets the keyboard's key delay: a slider picks a value from 0 to 255, the
 * read-only Text1 shows it, and Set Delay sends it through the link. Seven pictures share one
 * square and a timer shows them in turn; the slider value is also the timer interval in
 * milliseconds, so a larger delay slows the animation. The timer starts on the first show, after
 * centring, and stops on success, close or Esc. While a value is being sent, m_sending blocks a
 * second click, the close box and Esc.
 */
#include "ui/main/keydelay.h"

#include "animationframes.h"
#include "link/keyboardlink.h"
#include "ui/common/centerform.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/main/form7.h"
#include "ui/widgets/userdialogs.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace vextrel {

namespace {

// The frame numbers run from 2 to 8, seven frames in all, and m_images is indexed by these numbers
// directly rather than from zero.
constexpr int FirstFrame = 2;
constexpr int LastFrame = 8;
constexpr int InitialIntervalMs = 10;

// A flat button: grey face in every state, blue caption that turns navy
// under the pointer and cyan while pressed, sunken while pressed.
const char *const SetDelayStyle = R"(
QPushButton#Button1 {
    background-color: rgb(192, 192, 192);
    color: rgb(0, 0, 255);
    border: 1px solid rgb(192, 192, 192);
    padding: 0px;
}
QPushButton#Button1:hover {
    color: rgb(0, 0, 128);
    border-style: outset;
    border-color: rgb(255, 255, 255) rgb(128, 128, 128) rgb(128, 128, 128) rgb(255, 255, 255);
}
QPushButton#Button1:pressed {
    color: rgb(0, 255, 255);
    border-style: inset;
    border-color: rgb(128, 128, 128) rgb(255, 255, 255) rgb(255, 255, 255) rgb(128, 128, 128);
    padding: 1px 0px 0px 1px;
}
QPushButton#Button1:disabled {
    color: rgb(128, 128, 128);
}
)";

} // namespace

keydelay::keydelay(KeyboardLink &link, UserDialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_link(link)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("keydelay"));
    useWindowFont(this);
    setWindowTitle(QStringLiteral("keydelay"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsSize(4800, 2310));
    setCursor(Qt::ArrowCursor);

    const QFont bigBold = classicFont(12, true);

    m_label1 = new QLabel(QStringLiteral("Delay Time"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    // The layout was drawn for a narrow face; where the system's fallback
    // is wider, the label gives way so that it never runs under Text1.
    QFont labelFont = bigBold;
    // The label's room runs from its left edge at 480 twips to Text1 at 1920 twips, less 4 pixels
    // of gap.
    const int labelRoom = fromTwips(1920 - 480) - 4;
    // The font shrinks half a point at a time until the text fits; at 7 points it stops even if
    // the text is still too wide.
    while (QFontMetrics(labelFont).horizontalAdvance(m_label1->text()) > labelRoom
           && labelFont.pointSizeF() > 7.0)
        labelFont.setPointSizeF(labelFont.pointSizeF() - 0.5);
    m_label1->setFont(labelFont);
    m_label1->move(fromTwips(480), fromTwips(360));
    m_label1->adjustSize();

    m_text1 = new QLineEdit(QStringLiteral("1"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twipsRect(1920, 360, 1215, 405));
    m_text1->setAlignment(Qt::AlignCenter);
    m_text1->setFont(bigBold);
    m_text1->setReadOnly(true); // shows the value; the slider sets it
    m_text1->setFocusPolicy(Qt::NoFocus);

    const QRect imageArea = twipsRect(3840, 360, 480, 480);
    // 8 - 2 + 1 gives seven frames, so frames[0] becomes Image1_2 and frames[6] becomes Image1_8.
    const QVector<QPixmap> frames
        = drawAnimationFrames(LastFrame - FirstFrame + 1, imageArea.size(), devicePixelRatioF());
    for (int index = FirstFrame; index <= LastFrame; ++index) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image1_%1").arg(index));
        image->setGeometry(imageArea);
        image->setPixmap(frames[index - FirstFrame]);
        // Only frame 2 starts visible, so the square is not blank before the timer first fires.
        image->setVisible(index == FirstFrame);
        m_images[index] = image;
    }

    m_slider1 = new QSlider(Qt::Horizontal, this);
    m_slider1->setObjectName(QStringLiteral("Slider1"));
    m_slider1->setGeometry(twipsRect(720, 1200, 3255, 375));
    m_slider1->setRange(0, 255);
    m_slider1->setSingleStep(1);
    m_slider1->setPageStep(10);
    // Starts where Text1 starts, so the slider and the value agree; set
    // before the connection so the animation keeps its first interval.
    m_slider1->setValue(1);
    m_slider1->setToolTip(tr("Key delay value, 0 to 255"));

    m_button1 = new QPushButton(QStringLiteral("Set Delay"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(twipsRect(3600, 1920, 975, 255));
    m_button1->setFont(classicFont(8.25));
    m_button1->setFlat(true);
    m_button1->setAutoDefault(false);
    m_button1->setCursor(Qt::ArrowCursor);
    m_button1->setStyleSheet(QString::fromLatin1(SetDelayStyle));

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setTimerType(Qt::PreciseTimer);
    // The 10 ms interval lasts until the slider first moves, because setValue(1) ran before
    // sliderMoved was connected.
    m_timer1->setInterval(InitialIntervalMs);

    connect(m_slider1, &QSlider::valueChanged, this, &keydelay::sliderMoved);
    connect(m_timer1, &QTimer::timeout, this, &keydelay::animate);
    connect(m_button1, &QPushButton::clicked, this, &keydelay::setDelay);
}

keydelay::~keydelay() = default;

QLabel *keydelay::Image1(int index) const
{
    // Out-of-range numbers such as 1 or 9 give null rather than reading outside the frames.
    return index >= FirstFrame && index <= LastFrame ? m_images[index] : nullptr;
}

void keydelay::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show, but centring and starting the animation happen only the first
    // time.
    if (!m_centred) {
        m_centred = true;
        CenterForm(this);
        m_animFrame = FirstFrame;
        m_timer1->start();
    }
}

void keydelay::sliderMoved(int value)
{
    // A value of 0 would give a zero interval, so it becomes 1 ms. For example, at 120 a frame
    // changes every 120 ms and the seven frames take 840 ms.
    m_timer1->setInterval(value > 0 ? value : 1);
    m_text1->setText(QString::number(value));
}

void keydelay::animate()
{
    for (int index = FirstFrame; index <= LastFrame; ++index) {
        // Every frame except the current one is hidden, so exactly one picture shows even after a
        // skipped tick.
        if (index != m_animFrame)
            m_images[index]->hide();
    }
    m_images[m_animFrame]->show();
    // After frame 8 the cycle wraps back to frame 2.
    m_animFrame = m_animFrame < LastFrame ? m_animFrame + 1 : FirstFrame;
}

void keydelay::setDelay()
{
    if (m_sending)
        return;
    bool ok = false;
    const int value = m_text1->text().toInt(&ok);
    if (!ok || value < 0 || value > 255) {
        m_dialogs.error(this, programTitle(), tr("The key delay must be a number from 0 to 255."));
        return;
    }

    // The waits between the bytes keep events flowing (the animation runs
    // on); the button stays off so a second click cannot start a second
    // sequence, and the dialog cannot be closed in the middle.
    m_sending = true;
    m_button1->setEnabled(false);
    // The button is re-enabled and m_sending cleared whether the send succeeds or fails.
    const Status status = m_link.sendKeyDelay(value);
    m_button1->setEnabled(true);
    m_sending = false;

    if (!status) {
        m_dialogs.error(this, programTitle(),
                        tr("The key delay was not set.\n\n%1").arg(statusText(status)));
        return;
    }
    m_dialogs.information(this, programTitle(), QStringLiteral("Set OK!"));
    // On success the animation stops and the dialog closes with accept. On failure it stays open
    // so the user can try again.
    m_timer1->stop();
    accept();
}

void keydelay::closeEvent(QCloseEvent *event)
{
    if (m_sending) {
        // The close box is ignored while a send is under way.
        event->ignore();
        return;
    }
    m_timer1->stop();
    QDialog::closeEvent(event);
}

void keydelay::reject()
{
    // Esc is ignored while a send is under way, for the same reason.
    if (m_sending)
        return;
    m_timer1->stop();
    QDialog::reject();
}

} // namespace vextrel
