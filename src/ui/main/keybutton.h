#pragma once

#include <QColor>
#include <QPushButton>

namespace vextrel {

// A grid or key-lock button. Its caption is plain button text ("&&" shows
// one ampersand, "\n" starts a second line); long names such as
// "Back space" wrap inside the small square and the font shrinks until the
// caption fits, as the button of a fixed grid has to.
class KeyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit KeyButton(QWidget *parent = nullptr);

    // The face colour. White by default; the key tester paints keys red.
    void setBackground(const QColor &colour);
    QColor background() const { return m_background; }

    // The caption as the user sees it: "&&" as "&", line breaks kept.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background = Qt::white;
};

} // namespace vextrel
