#include "ui/editors/latchbutton.h"

#include "ui/common/classicstyle.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vextrel {

namespace {

const QColor Face(192, 192, 192);
const QColor Light(255, 255, 255);
const QColor Shadow(128, 128, 128);
const QColor DarkShadow(64, 64, 64);

} // namespace

LatchButton::LatchButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setCheckable(true);
    setAutoDefault(false);
    QPalette colours = classicPalette();
    colours.setColor(QPalette::Button, Face);
    colours.setColor(QPalette::Window, Face);
    colours.setColor(QPalette::ButtonText, Qt::black);
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, Shadow);
    setPalette(colours);
    // clicked() comes only from the user (mouse, Space, a shortcut), never
    // from setChecked(), so releasing from code stays silent.
    connect(this, &QAbstractButton::clicked, this, [this](bool down) {
        if (down)
            emit Click();
        else
            emit Released();
    });
}

void LatchButton::setLatchState(int state)
{
    if (state != Latched && state != Unlatched)
        return;
    const QSignalBlocker quiet(this);
    setChecked(state == Latched);
}

// The same grey face in every state; a two-pixel bevel shows whether the
// button is up or latched down, the caption whether it can be used (black,
// or engraved grey when off, with the keys, while Set sends or a whole run
// is under way).
void LatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const bool down = isChecked() || isDown();
    auto bevel = [&painter](const QRect &box, const QColor &topLeft, const QColor &bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(box.topLeft(), box.topRight());
        painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomRight());
    };
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (down) {
        bevel(outer, DarkShadow, Light);
        bevel(inner, Shadow, palette().color(QPalette::Button));
    } else {
        bevel(outer, Light, DarkShadow);
        bevel(inner, palette().color(QPalette::Button), Shadow);
    }

    QRect textArea = rect().adjusted(2, 2, -2, -2);
    if (down)
        textArea.translate(1, 1);
    painter.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
    } else {
        // Engraved, as a disabled caption of this grey kind of button is
        // drawn: grey on a white shadow. Grey alone on the grey face looked
        // much like an enabled button while the keys around it were off.
        painter.setPen(Light);
        painter.drawText(textArea.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
    }
    painter.drawText(textArea, flags, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace vextrel
