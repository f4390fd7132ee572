/*
 * Stands in for the window's dialogs in tests. Each call is appended to calls and passed to onCall
 * before it is answered: questions from answers, file dialogs from fileNames, popups from
 * popupChoices, each taken from the front. Anything the scripts cannot answer, or that a real
 * dialog could not answer that way, raises m_unexpected and, except for an empty fileNames, logs a
 * warning. Notices, openDocument and the query methods take nothing from any script.
 */
#include "testsupport/scripteddialogs.h"

#include <QAction>
#include <QMenu>

namespace vextrel::test {

// Copies each recorded call of that kind, in the order the calls were made; warningQuestion calls
// come back as Warning.
QList<DialogCall> ScriptedDialogs::callsOf(DialogCall::Kind kind) const
{
    QList<DialogCall> found;
    for (const DialogCall &call : calls) {
        if (call.kind == kind)
            found.append(call);
    }
    return found;
}

QStringList ScriptedDialogs::textsOf(DialogCall::Kind kind) const
{
    QStringList texts;
    for (const DialogCall &call : callsOf(kind))
        texts.append(call.text);
    return texts;
}

// Runs callsOf five times, once per message-box kind; a warningQuestion is stored as Warning, so
// it is counted once, as a notice is.
int ScriptedDialogs::messageBoxCount() const
{
    return count(DialogCall::Question) + count(DialogCall::Information) + count(DialogCall::Warning)
        + count(DialogCall::Error) + count(DialogCall::Message);
}

// Appends first and hands the hook the stored entry, so a hook already finds the call in calls;
// for a question its answer is still NoButton at that point, because ask writes it afterwards.
void ScriptedDialogs::record(const DialogCall &call)
{
    calls.append(call);
    if (onCall)
        onCall(calls.last());
}

void ScriptedDialogs::record(DialogCall::Kind kind, const QString &title, const QString &text)
{
    // Buttons are NoButton and every other field keeps its default, since a notice offers no
    // choice.
    record(DialogCall {kind, title, text, QMessageBox::NoButton});
}

// Both the count a test checks and a warning in the test log that names what went wrong.
void ScriptedDialogs::flagUnexpected(const QString &why)
{
    ++m_unexpected;
    qWarning("ScriptedDialogs: %s", qPrintable(why));
}

QMessageBox::StandardButton ScriptedDialogs::question(QWidget *, const QString &title,
                                                      const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton,
                                                      QMessageBox::StandardButton escapeButton)
{
    return ask(DialogCall::Question, title, text, buttons, defaultButton, escapeButton);
}

QMessageBox::StandardButton ScriptedDialogs::warningQuestion(
    QWidget *, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton escapeButton)
{
    return ask(DialogCall::Warning, title, text, buttons, defaultButton, escapeButton);
}

QMessageBox::StandardButton ScriptedDialogs::ask(DialogCall::Kind kind, const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton,
                                                 QMessageBox::StandardButton escapeButton)
{
    DialogCall call {kind, title, text, buttons};
    call.defaultButton = defaultButton;
    call.escapeButton = escapeButton;
    // This call's position in calls, taken before record so that the answer can be written back to
    // it once known.
    const qsizetype index = calls.size();
    record(call);

    // EscapeDismisses means the question has no escape button, so only a real escape button is
    // checked against buttons.
    const bool hasEscapeButton = escapeButton != EscapeDismisses;
    if (hasEscapeButton && !buttons.testFlag(escapeButton))
        flagUnexpected(
            QStringLiteral("the escape button of \"%1\" is not one of its buttons").arg(text));
    // These checks only flag; the question is still answered below.
    if (defaultButton != QMessageBox::NoButton && !buttons.testFlag(defaultButton))
        flagUnexpected(
            QStringLiteral("the default button of \"%1\" is not one of its buttons").arg(text));

    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (answers.isEmpty()) {
        flagUnexpected(QStringLiteral("no answer scripted for \"%1\"").arg(text));
    } else {
        // One answer is used up per question, whether or not it turns out to be valid.
        const ScriptedAnswer scripted = answers.takeFirst();
        switch (scripted.action) {
        case ScriptedAnswer::Click:
            // testFlag(NoButton) holds only for a question without buttons.
            if (!buttons.testFlag(scripted.button) || scripted.button == QMessageBox::NoButton)
                flagUnexpected(QStringLiteral("\"%1\" has no button 0x%2")
                                   .arg(text)
                                   .arg(int(scripted.button), 0, 16));
            // Even a flagged click returns the scripted button, so the caller's reaction can still
            // be observed.
            answer = scripted.button;
            break;
        case ScriptedAnswer::Escape:
        case ScriptedAnswer::CloseBox:
            // As QtUserDialogs: the escape button if it is one of the
            // buttons, otherwise the question is dismissed.
            answer = escapeAnswer(buttons, escapeButton);
            break;
        }
    }
    // The onCall hook can shrink calls, for example by clearing it, so the answer is stored only
    // when this call's slot still exists.
    if (index < calls.size())
        calls[index].answer = answer;
    return answer;
}

void ScriptedDialogs::information(QWidget *, const QString &title, const QString &text)
{
    record(DialogCall::Information, title, text);
}

void ScriptedDialogs::warning(QWidget *, const QString &title, const QString &text)
{
    record(DialogCall::Warning, title, text);
}

void ScriptedDialogs::error(QWidget *, const QString &title, const QString &text)
{
    record(DialogCall::Error, title, text);
}

void ScriptedDialogs::message(QWidget *, const QString &title, const QString &text)
{
    record(DialogCall::Message, title, text);
}

QString ScriptedDialogs::nextFileName()
{
    if (fileNames.isEmpty()) {
        // Counted as unexpected, like a missing answer, but with no warning; the empty name is
        // what a cancelled dialog gives.
        ++m_unexpected;
        return {};
    }
    return fileNames.takeFirst();
}

QString ScriptedDialogs::getOpenFileName(QWidget *, const QString &startName)
{
    // The start name is kept in text; file dialogs record no title.
    record(DialogCall::OpenFile, QString(), startName);
    return nextFileName();
}

QString ScriptedDialogs::getSaveFileName(QWidget *, const QString &startName)
{
    record(DialogCall::SaveFile, QString(), startName);
    return nextFileName();
}

bool ScriptedDialogs::openDocument(const QString &path)
{
    record(DialogCall::OpenDocument, QString(), path);
    // Opens nothing; the result is whatever the test chose.
    return openDocumentSucceeds;
}

QAction *ScriptedDialogs::popupMenu(QMenu *menu, const QPoint &globalPos)
{
    // The menu's objectName is kept as the title; the chosen item is put into text once it is
    // known.
    DialogCall call {DialogCall::Popup, menu->objectName(), QString(), QMessageBox::NoButton};
    call.position = globalPos;
    if (const QAction *active = menu->activeAction())
        call.activeItem = active->objectName();
    // A real menu forgets its current item when it closes.
    menu->setActiveAction(nullptr);
    // Recorded before flagging, so an unscripted popup still shows up in calls with empty text,
    // just like a dismissed one.
    if (popupChoices.isEmpty()) {
        record(call);
        flagUnexpected(
            QStringLiteral("no choice scripted for the popup %1").arg(menu->objectName()));
        return nullptr;
    }
    const QString choice = popupChoices.takeFirst();
    call.text = choice;
    record(call);
    if (choice.isEmpty())
        return nullptr; // dismissed: Esc, or a click outside the menu
    QAction *chosen = nullptr;
    // Searches the menu's own actions by objectName; when several share a name, the last one is
    // chosen.
    for (QAction *action : menu->actions()) {
        if (action->objectName() == choice)
            chosen = action;
    }
    // A hidden or disabled item, or a disabled menu, cannot be chosen in a real menu, so it is
    // flagged and nothing is triggered.
    if (!chosen || !chosen->isVisible() || !chosen->isEnabled() || !menu->isEnabled()) {
        flagUnexpected(
            QStringLiteral("the popup %1 offers no item %2").arg(menu->objectName(), choice));
        return nullptr;
    }
    // Triggered before returning, so the connected slots run inside this call, as they do when a
    // real menu closes on a choice.
    chosen->trigger();
    return chosen;
}

} // namespace vextrel::test
