#include "ui/widgets/keybutton.h"

#include "core/captions.h"
#include "ui/common/classicstyle.h"
#include "ui/common/textconversion.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace vextrel {

namespace {

constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr qreal SmallestPointSize = 5.0;
constexpr qreal DefaultPointSize = 9.0; // for a font given in pixels
constexpr qreal ShrinkStep = 0.5;
constexpr qsizetype MeasuredLimit = 4096; // far more than the code names

bool fitsAt(QFont font, qreal pointSize, const QRect &area, const QString &caption)
{
    font.setPointSizeF(pointSize);
    const QRect needed = QFontMetrics(font).boundingRect(area, TextFlags, caption);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

} // namespace

KeyButton::KeyButton(QWidget *parent)
    : QPushButton(parent)
{
    setBackground(Qt::white);
    m_captionPointSize = normalPointSize();
}

void KeyButton::setBackground(const QColor &colour)
{
    m_background = colour;
    // The caption's colour goes with the face: black on white (or red)
    // whatever the desktop's colour scheme.
    setFixedFace(this, colour, {QPalette::Button, QPalette::Window});
    update();
}

QString KeyButton::shownText() const
{
    return latin1Text(labelShown(latin1Bytes(text())));
}

qreal KeyButton::normalPointSize() const
{
    const qreal size = font().pointSizeF();
    return size > 0 ? size : DefaultPointSize;
}

QRect KeyButton::captionArea(const QStyleOptionButton &option) const
{
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    area.adjust(1, 0, -1, 0);
    return area;
}

qreal KeyButton::neededPointSize()
{
    const QString caption = text();
    if (m_measured && caption == m_measuredText)
        return m_neededPointSize;
    if (m_fitKey.isEmpty()) {
        QStyleOptionButton option;
        initStyleOption(&option);
        m_fitArea = captionArea(option);
        m_fitKey = QStringLiteral("%1|%2x%3|")
                       .arg(font().key())
                       .arg(m_fitArea.width())
                       .arg(m_fitArea.height());
    }

    // The grid shows the same few dozen names again and again, so a caption
    // is measured once per font and caption area, whichever button shows it.
    static QHash<QString, qreal> measured;
    const QString key = m_fitKey + caption;
    qreal size = measured.value(key, 0);
    if (size <= 0) {
        size = normalPointSize();
        while (size > SmallestPointSize && !fitsAt(font(), size, m_fitArea, caption))
            size = std::max(SmallestPointSize, size - ShrinkStep);
        if (measured.size() >= MeasuredLimit)
            measured.clear();
        measured.insert(key, size);
    }
    m_measured = true;
    m_measuredText = caption;
    m_neededPointSize = size;
    return size;
}

void KeyButton::forgetFit()
{
    m_fitKey.clear();
    m_measured = false;
    m_fitted = false;
}

void KeyButton::fitCaptions(QWidget *container)
{
    if (container)
        fitGroup(container->findChildren<KeyButton *>(Qt::FindDirectChildrenOnly));
}

void KeyButton::fitGroup(const QList<KeyButton *> &group)
{
    bool changed = false;
    for (const KeyButton *button : group)
        changed = changed || !button->m_fitted || button->text() != button->m_fittedText;
    if (!changed)
        return;

    qreal shared = 0; // 0 while every caption fits at its normal size
    for (KeyButton *button : group) {
        const qreal needed = button->neededPointSize();
        if (needed < button->normalPointSize())
            shared = shared > 0 ? std::min(shared, needed) : needed;
    }
    for (KeyButton *button : group) {
        const qreal normal = button->normalPointSize();
        const qreal size = button->neededPointSize() < normal ? shared : normal;
        button->m_fitted = true;
        button->m_fittedText = button->text();
        if (size != button->m_captionPointSize) {
            button->m_captionPointSize = size;
            button->update();
        }
    }
}

void KeyButton::resizeEvent(QResizeEvent *event)
{
    forgetFit();
    QPushButton::resizeEvent(event);
}

void KeyButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetFit();
    QPushButton::changeEvent(event);
}

void KeyButton::mousePressEvent(QMouseEvent *event)
{
    // Every button counts, also the right one, which a push button ignores.
    // The button is not pushed down: the popup that opens takes the release.
    event->accept();
    emit pressedWith(event->button(), event->globalPosition().toPoint());
}

void KeyButton::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    // Accepted, so that the move does not reach the frame and the window
    // behind the button as well.
    event->accept();
    emit pointerMoved();
}

void KeyButton::keyPressEvent(QKeyEvent *event)
{
    const QPoint here = mapToGlobal(rect().center());
    const int key = event->key();
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!event->isAutoRepeat() && modifiers == Qt::NoModifier
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit pressedWith(Qt::LeftButton, here, true);
        return;
    }
    if (!event->isAutoRepeat() && key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        event->accept();
        emit pressedWith(Qt::RightButton, here, true);
        return;
    }
    QPushButton::keyPressEvent(event);
}

// The Menu key arrives as a context menu request from the keyboard (the
// mouse's right button has already been taken on its press).
void KeyButton::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse)
        return;
    emit pressedWith(Qt::RightButton, mapToGlobal(rect().center()), true);
}

void KeyButton::paintEvent(QPaintEvent *)
{
    // A caption set without fitCaptions() (or a new font or size) gets its
    // group's sizes worked out again before it is shown.
    if (!m_fitted || text() != m_fittedText) {
        if (parentWidget())
            fitCaptions(parentWidget());
        else
            fitGroup({this});
    }

    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = captionArea(option);
    if (option.state & QStyle::State_Sunken)
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

    QFont captionFont = font();
    captionFont.setPointSizeF(m_captionPointSize > 0 ? m_captionPointSize : normalPointSize());
    painter.setFont(captionFont);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, TextFlags, caption);
}

} // namespace vextrel
