#include "ui/common/centerform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vextrel {

void CenterForm(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the window is first shown the frame is not known yet; the
    // window's own size is the best estimate then.
    QSize size = window->frameGeometry().size();
    if (!window->isVisible() || size.isEmpty())
        size = window->size();
    const int left = area.x() + (area.width() - size.width()) / 2;
    const int top = area.y() + (area.height() - size.height()) / 2;
    window->move(left, top);
}

} // namespace vextrel
