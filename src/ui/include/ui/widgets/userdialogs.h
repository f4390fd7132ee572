#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace vextrel {

// Everything that asks the user something or hands a file to the desktop goes
// through this interface: message boxes, popup menus, the open/save file
// dialogs and opening the settings report. The program uses QtUserDialogs; widget tests
// install a scripted implementation that answers without blocking.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // For question(): Esc and the close box choose no button at all; the
    // question is dismissed and answers QMessageBox::NoButton.
    static constexpr QMessageBox::StandardButton EscapeDismisses = QMessageBox::NoButton;

    // What Esc and the close box answer to a question with these buttons:
    // escapeButton if it is one of them (and not EscapeDismisses), otherwise
    // QMessageBox::NoButton, the question dismissed.
    static QMessageBox::StandardButton escapeAnswer(QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton escapeButton);

    // A choice, shown with the question icon and exactly the given buttons.
    // Enter presses defaultButton (NoButton: the box picks one). Esc and the
    // title bar's close box press escapeButton, which must be one of the
    // buttons, or with EscapeDismisses end the question without a choice.
    // Returns the button pressed, or QMessageBox::NoButton when dismissed.
    virtual QMessageBox::StandardButton
    question(QWidget *parent, const QString &title, const QString &text,
             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
             QMessageBox::StandardButton escapeButton)
        = 0;

    // A warning that asks whether to go on: exclamation icon, otherwise as
    // question().
    virtual QMessageBox::StandardButton
    warningQuestion(QWidget *parent, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                    QMessageBox::StandardButton escapeButton)
        = 0;

    // A finished action ("Process ok!"), information icon, OK button.
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    // A refused action, exclamation icon, OK button.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    // A failure (a file that did not read or write, a port that could not be
    // opened), critical icon, OK button.
    virtual void error(QWidget *parent, const QString &title, const QString &text) = 0;
    // A plain message without an icon (confirmations, the editors' remarks).
    virtual void message(QWidget *parent, const QString &title, const QString &text) = 0;

    // The shared file dialog. startName is the name chosen last (may be
    // empty); the result is the chosen name or an empty string when the user
    // cancelled. The save dialog never asks about overwriting by itself: the
    // commands ask their own question.
    virtual QString getOpenFileName(QWidget *parent, const QString &startName) = 0;
    virtual QString getSaveFileName(QWidget *parent, const QString &startName) = 0;

    // Opens a document with the desktop's handler for its type. False when no
    // handler could be started.
    virtual bool openDocument(const QString &path) = 0;

    // Shows menu as a popup at globalPos (screen coordinates) and waits for
    // the user. The item chosen is triggered (QAction::triggered) before this
    // returns, as QMenu::exec does; returns it, or null when the menu was
    // dismissed. Only an enabled item can be chosen.
    virtual QAction *popupMenu(QMenu *menu, const QPoint &globalPos) = 0;
};

// The real dialogs: QMessageBox, QFileDialog and QDesktopServices.
class QtUserDialogs : public UserDialogs
{
public:
    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton,
                                         QMessageBox::StandardButton escapeButton) override;
    QMessageBox::StandardButton warningQuestion(QWidget *parent, const QString &title,
                                                const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                QMessageBox::StandardButton escapeButton) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void error(QWidget *parent, const QString &title, const QString &text) override;
    void message(QWidget *parent, const QString &title, const QString &text) override;
    QString getOpenFileName(QWidget *parent, const QString &startName) override;
    QString getSaveFileName(QWidget *parent, const QString &startName) override;
    bool openDocument(const QString &path) override;
    QAction *popupMenu(QMenu *menu, const QPoint &globalPos) override;
};

} // namespace vextrel
