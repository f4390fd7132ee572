#pragma once

#include <QColor>
#include <QPushButton>

class QStyleOptionButton;

namespace vextrel {

// A grid or key-lock button. Its caption is plain button text ("&&" shows
// one ampersand, "\n" starts a second line); long names such as
// "Back space" wrap inside the small square.
//
// A press of any mouse button is reported with the button and the pointer's
// place (pressedWith), and so is the keyboard's way to the same: Space or
// Enter as a left press, the Menu key or Shift+F10 as a right press, shown at
// the button, and reported as coming from the keyboard. Such a press does not push the button down,
// so it gives no clicked(); the host opens its popup menu instead. With mouse tracking on, every
// pointer move over the button is reported (pointerMoved) and goes no further.
//
// Captions share sizes within their group, the KeyButtons that lie directly
// in the same container (the grid, the key lock): a caption that fits at the
// button font's size is painted at that size, and every caption that does
// not is painted at one smaller size, the one at which the hardest of them
// fits. A row of shrunk captions thus reads as one row, not as a ladder of
// sizes.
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

    // The point size the caption is painted with, as last fitted.
    qreal captionPointSize() const { return m_captionPointSize; }
    // The size of the button's font, which a caption keeps when it fits.
    qreal normalPointSize() const;

    // Shares the caption size among the KeyButtons directly inside
    // container, as described above. Cheap when no caption, font or size
    // changed since the last call; a button whose caption was changed
    // without it catches up before it paints.
    static void fitCaptions(QWidget *container);

signals:
    // A mouse press (or Space, Enter, the Menu key, Shift+F10) on the
    // button; globalPos is where a popup belongs, in screen coordinates;
    // fromKeyboard says that one of those keys made it.
    void pressedWith(Qt::MouseButton button, const QPoint &globalPos, bool fromKeyboard = false);
    // The pointer moved over the button (no mouse button held).
    void pointerMoved();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static void fitGroup(const QList<KeyButton *> &group);
    QRect captionArea(const QStyleOptionButton &option) const;
    // The largest size, from the normal size down in half points, at which
    // the caption fits; remembered for the caption it was measured for.
    qreal neededPointSize();
    void forgetFit();

    QColor m_background = Qt::white;
    qreal m_captionPointSize = 0;
    // The caption (and font and size) the sizes were worked out for.
    bool m_fitted = false;
    QString m_fittedText;
    QRect m_fitArea; // the caption area, and the font and area as a key
    QString m_fitKey;
    bool m_measured = false;
    QString m_measuredText;
    qreal m_neededPointSize = 0;
};

} // namespace vextrel
