#include "ui/widgets/userdialogs.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

namespace vextrel {

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

// The box of question(). Left to itself, QMessageBox makes a lone Cancel, a
// lone reject-role or a lone no-role button its escape button (No of
// Yes/No), so Esc and the close box would count as that choice, and a box
// without an escape button ignores both. A dismissable box rejects itself on
// Esc and the close box instead, which ends exec() with 0, that is
// QMessageBox::NoButton.
class QuestionBox : public QMessageBox
{
public:
    QuestionBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                StandardButton escapeButton, QWidget *parent)
        : QMessageBox(icon, title, text, buttons, parent)
        , m_dismissable(UserDialogs::escapeAnswer(buttons, escapeButton) == NoButton)
    {
        if (!m_dismissable)
            setEscapeButton(escapeButton);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_dismissable && event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        if (m_dismissable)
            QDialog::closeEvent(event); // rejects, without pressing a button
        else
            QMessageBox::closeEvent(event);
    }

private:
    const bool m_dismissable;
};

QMessageBox::StandardButton ask(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                QMessageBox::StandardButton escapeButton)
{
    QuestionBox box(icon, title, text, buttons, escapeButton, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A standard button ends exec() with its own value, a rejected box with 0.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton UserDialogs::escapeAnswer(QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton escapeButton)
{
    return escapeButton != EscapeDismisses && buttons.testFlag(escapeButton)
        ? escapeButton
        : QMessageBox::NoButton;
}

QMessageBox::StandardButton QtUserDialogs::question(QWidget *parent, const QString &title,
                                                    const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton,
                                                    QMessageBox::StandardButton escapeButton)
{
    return ask(QMessageBox::Question, parent, title, text, buttons, defaultButton, escapeButton);
}

QMessageBox::StandardButton
QtUserDialogs::warningQuestion(QWidget *parent, const QString &title, const QString &text,
                               QMessageBox::StandardButtons buttons,
                               QMessageBox::StandardButton defaultButton,
                               QMessageBox::StandardButton escapeButton)
{
    return ask(QMessageBox::Warning, parent, title, text, buttons, defaultButton, escapeButton);
}

void QtUserDialogs::information(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Information, title, text);
}

void QtUserDialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Warning, title, text);
}

void QtUserDialogs::error(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::Critical, title, text);
}

void QtUserDialogs::message(QWidget *parent, const QString &title, const QString &text)
{
    showBox(parent, QMessageBox::NoIcon, title, text);
}

// No title, no filter and no default extension of our own: the dialog only
// remembers the name chosen last, which the caller passes in.
QString QtUserDialogs::getOpenFileName(QWidget *parent, const QString &startName)
{
    return QFileDialog::getOpenFileName(parent, QString(), startName);
}

QString QtUserDialogs::getSaveFileName(QWidget *parent, const QString &startName)
{
    return QFileDialog::getSaveFileName(parent, QString(), startName, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// The desktop picks the program for the file type; nothing goes through a
// shell, so a file name is never read as a command line.
bool QtUserDialogs::openDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QAction *QtUserDialogs::popupMenu(QMenu *menu, const QPoint &globalPos)
{
    return menu->exec(globalPos);
}

} // namespace vextrel
