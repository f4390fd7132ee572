#pragma once

#include <QPushButton>

namespace vextrel {

// A key of the on-screen keyboard. Its caption is ordinary button text ("&&"
// shows one "&"); a caption wider than the key breaks at its blanks, so
// "7   Home" shows "7" over "Home", and only a caption that still does not fit
// is drawn smaller (the button's font stays as set).
class ScreenKey : public QPushButton
{
    Q_OBJECT
public:
    explicit ScreenKey(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vextrel
