#include "ui/widgets/toolbarpicture.h"

#include "ui/common/classicstyle.h"

#include <QAction>
#include <QMouseEvent>

namespace vextrel {

ToolbarPicture::ToolbarPicture(QAction *action, const QIcon &icon, QWidget *parent)
    : QLabel(parent)
    , m_action(action)
    , m_icon(icon)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // The pictures are drawn for a light ground (a black "Program" arrow
    // among them): the picture brings its own, the classic window colour,
    // which is the strip's too unless the desktop's scheme is a dark one.
    setPalette(classicPalette());
    setAutoFillBackground(true);
    connect(m_action, &QAction::changed, this, &ToolbarPicture::followAction);
    followAction();
}

// The picture in the action's state, one pixel inside the picture's smaller side.
void ToolbarPicture::followAction()
{
    const int side = qMin(width(), height()) - 1;
    if (side > 0)
        setPixmap(m_icon.pixmap(QSize(side, side), devicePixelRatioF(),
                                m_action->isEnabled() ? QIcon::Normal : QIcon::Disabled));
}

void ToolbarPicture::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    followAction();
}

void ToolbarPicture::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit hovered();
}

void ToolbarPicture::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    emit hovered();
}

void ToolbarPicture::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

// A click is a press and a release on the picture, as with a button, so
// pressing and sliding off cancels.
void ToolbarPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (!rect().contains(event->position().toPoint()))
            return;
        if (m_action->isEnabled())
            m_action->trigger();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace vextrel
