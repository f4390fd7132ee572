#pragma once

#include <QIcon>
#include <QLabel>

class QAction;

namespace vextrel {

// One picture of the toolbar strip, standing for a command of the menus as a
// tool button stands for its QAction: a click (a press and a release on the
// picture) triggers the action, and the picture looks disabled while the
// action is; a click while the action is disabled does nothing. The picture
// also reports when the pointer moves over it (the label under it turns bold
// then).
class ToolbarPicture : public QLabel
{
    Q_OBJECT
public:
    ToolbarPicture(QAction *action, const QIcon &icon, QWidget *parent = nullptr);

    QAction *action() const { return m_action; }

signals:
    void hovered();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followAction();

    QAction *m_action;
    QIcon m_icon;
    bool m_pressed = false;
};

} // namespace vextrel
