#pragma once

#include <QLabel>

namespace vextrel {

// One picture of the toolbar strip: a clickable image that reports when the
// pointer moves over it (the label under it turns bold then).
class ToolbarPicture : public QLabel
{
    Q_OBJECT
public:
    explicit ToolbarPicture(QWidget *parent = nullptr);

signals:
    void clicked();
    void hovered();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace vextrel
