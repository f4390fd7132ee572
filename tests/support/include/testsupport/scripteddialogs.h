#pragma once

#include "ui/widgets/userdialogs.h"

#include <QList>
#include <QPoint>
#include <QStringList>

#include <functional>

namespace vextrel::test {

// One thing the window asked of the user.
struct DialogCall
{
    enum Kind {
        Question,
        Information,
        Warning,
        Error,
        Message,
        OpenFile,
        SaveFile,
        OpenDocument,
        Popup,
    };
    Kind kind;
    QString title; // for a popup menu its objectName
    // The message, the file dialog's start name, the document path, or the
    // objectName of the popup item chosen ("" when the popup was dismissed).
    QString text;
    QMessageBox::StandardButtons buttons;
    // Questions (and warnings that ask) only: the button Enter presses, the one Esc and the close
    // box press (UserDialogs::EscapeDismisses: none), and what the question answered.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // Popups only: where the menu was shown, in screen coordinates.
    QPoint position = QPoint();
    // Popups only: the objectName of the item current when the menu opened
    // (QMenu::activeAction), empty for none.
    QString activeItem = QString();
};

// A scripted reply to a question: a click on one of its buttons, or Esc, or
// the message box's close box. Esc and the close box answer what the real
// message box answers for that question: its escape button, or NoButton when
// the question has none.
struct ScriptedAnswer
{
    enum Action { Click, Escape, CloseBox };

    // Implicit, so that a script reads answers = {QMessageBox::Yes, ...}.
    ScriptedAnswer(QMessageBox::StandardButton button)
        : action(Click)
        , button(button)
    {
    }
    static ScriptedAnswer escape() { return ScriptedAnswer(Escape); }
    static ScriptedAnswer closeBox() { return ScriptedAnswer(CloseBox); }

    Action action;
    QMessageBox::StandardButton button = QMessageBox::NoButton; // for Click

private:
    explicit ScriptedAnswer(Action action)
        : action(action)
    {
    }
};

// Answers every dialog from scripts filled by the test and records what was
// asked, so that widget tests never block on a modal window. A question, a
// file dialog or a popup menu with nothing left in its script counts as
// unexpected, is answered NoButton / cancelled / dismissed, and the test can
// check unexpected(). So does a scripted click on a button that the question
// does not show, a question whose escape button is not one of its buttons,
// and a popup item that the menu does not hold or that is disabled: the real
// message box or menu could not give that answer.
class ScriptedDialogs : public UserDialogs
{
public:
    QList<ScriptedAnswer> answers; // for questions, in order
    QStringList fileNames; // for file dialogs, in order; "" cancels
    // For popup menus, in order: the objectName of the item to choose, which
    // is triggered as a real menu triggers it; "" dismisses the menu.
    QStringList popupChoices;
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
                                         QMessageBox::StandardButton defaultButton,
                                         QMessageBox::StandardButton escapeButton) override;
    // Recorded as a Warning with its buttons, answered from answers as a
    // question is.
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

private:
    QMessageBox::StandardButton ask(DialogCall::Kind kind, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton,
                                    QMessageBox::StandardButton escapeButton);
    void record(const DialogCall &call);
    void record(DialogCall::Kind kind, const QString &title, const QString &text);
    void flagUnexpected(const QString &why);
    QString nextFileName();
    int m_unexpected = 0;
};

} // namespace vextrel::test
