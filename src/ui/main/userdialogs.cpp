#include "ui/main/userdialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace vextrel {

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

QMessageBox::StandardButton QtUserDialogs::question(QWidget *parent, const QString &title,
                                                    const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const int answer = box.exec();
    return static_cast<QMessageBox::StandardButton>(answer);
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

} // namespace vextrel
