#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace vextrel {

class KeyboardLink;
class UserDialogs;

// The key delay dialog: the user picks a value on the slider, watches an
// animation run at that speed and sends the value with "Set Delay".
// Created afresh each time it is opened.
class keydelay : public QDialog
{
    Q_OBJECT
public:
    keydelay(KeyboardLink &link, UserDialogs &dialogs, QWidget *parent = nullptr);
    ~keydelay() override;

    // The animation picture the next tick shows, 2..8.
    int AnimFrame() const { return m_animFrame; }
    // Animation picture index (2..8); null outside.
    QLabel *Image1(int index) const;

public slots:
    // One tick of Timer1: show the current picture, move on to the next.
    void animate();
    // "Set Delay": sends the value Text1 shows.
    void setDelay();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void sliderMoved(int value);

    KeyboardLink &m_link;
    UserDialogs &m_dialogs;
    QLabel *m_label1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    std::array<QLabel *, 9> m_images {}; // 2..8
    QSlider *m_slider1 = nullptr;
    QPushButton *m_button1 = nullptr;
    QTimer *m_timer1 = nullptr;
    int m_animFrame = 2;
    bool m_sending = false;
    bool m_centred = false;
};

} // namespace vextrel
