#pragma once

#include "ui/main/userdialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace vextrel::test {

// One thing the window asked of the user.
struct DialogCall
{
    enum Kind { Question, Information, Warning, Error, Message, OpenFile, SaveFile, OpenDocument };
    Kind kind;
    QString title;
    QString text; // the message, the file dialog's start name, or the document path
    QMessageBox::StandardButtons buttons;
};

// Answers every dialog from scripts filled by the test and records what was
// asked, so that widget tests never block on a modal window. A question or a
// file dialog with nothing left in its script counts as unexpected, is
// answered NoButton / cancelled, and the test can check unexpected().
class ScriptedDialogs : public UserDialogs
{
public:
    QList<QMessageBox::StandardButton> answers; // for questions, in order
    QStringList fileNames; // for file dialogs, in order; "" cancels
    bool openDocumentSucceeds = true;
    // Runs as each dialog is shown, before it is answered.
    std::function<void(const DialogCall &)> onCall;

    QList<DialogCall> calls;
    int unexpected() const { return m_unexpected; }

    QList<DialogCall> callsOf(DialogCall::Kind kind) const;
    QStringList textsOf(DialogCall::Kind kind) const;
    int count(DialogCall::Kind kind) const { return static_cast<int>(callsOf(kind).size()); }
    // Anything shown as a message box (questions and all four kinds of notice).
    int messageBoxCount() const;

    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void error(QWidget *parent, const QString &title, const QString &text) override;
    void message(QWidget *parent, const QString &title, const QString &text) override;
    QString getOpenFileName(QWidget *parent, const QString &startName) override;
    QString getSaveFileName(QWidget *parent, const QString &startName) override;
    bool openDocument(const QString &path) override;

private:
    void record(DialogCall::Kind kind, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::NoButton);
    QString nextFileName();
    int m_unexpected = 0;
};

} // namespace vextrel::test
