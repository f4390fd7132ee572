#pragma once

#include <QPushButton>

namespace vextrel {

// A modifier button that stays down once clicked (latched) and comes up on
// the next click (released). Only the user's clicks notify: Click when the
// button latches, Released when the user releases it. Code releases it
// silently by writing LatchState = 2.
class LatchButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int Latched = 1;
    static constexpr int Unlatched = 2;

    explicit LatchButton(const QString &caption, QWidget *parent = nullptr);

    int LatchState() const { return isChecked() ? Latched : Unlatched; }
    // Shows the button down (1) or up (2) without Click or Released; other
    // values are ignored.
    void setLatchState(int state);

signals:
    void Click();
    void Released();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vextrel
