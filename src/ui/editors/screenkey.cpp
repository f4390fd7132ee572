/*
 * Paints a push button through the style with an empty caption, then draws the caption itself,
 * word-wrapped and centred. The type shrinks in half-point steps until the wrapped text fits the
 * button's contents area or reaches 5 points.
 */
#include "ui/editors/screenkey.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vextrel {

namespace {

constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr qreal SmallestPointSize = 5.0;

} // namespace

ScreenKey::ScreenKey(QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
}

void ScreenKey::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The text is removed so the style draws only the face and bevel; the caption is drawn below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    area.adjust(1, 0, -1, 0);
    if (option.state & QStyle::State_Sunken)
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

    QFont captionFont = font();
    // A font sized in pixels reports a point size of -1, so 9 points is the starting size then.
    qreal size = captionFont.pointSizeF() > 0 ? captionFont.pointSizeF() : 9.0;
    // For example, a 9-point caption that does not fit is tried at 8.5, 8.0 and so on, stopping at
    // 5.0 even if it still overflows.
    for (;;) {
        captionFont.setPointSizeF(size);
        const QRect needed = QFontMetrics(captionFont).boundingRect(area, TextFlags, caption);
        if ((needed.width() <= area.width() && needed.height() <= area.height())
            || size <= SmallestPointSize)
            break;
        size -= 0.5;
    }
    painter.setFont(captionFont);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(area, TextFlags, caption);
}

} // namespace vextrel
