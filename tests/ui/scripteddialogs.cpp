/*
 * Stands in for the user's dialogs in tests. Every call is first logged by record, which appends a
 * DialogCall and runs onCall on the stored entry before any answer is chosen. Questions take the
 * next button from answers, and file dialogs take the next entry of fileNames, each in order. When
 * a script is empty, the unexpected counter goes up and the caller gets NoButton or an empty name.
 * Notices only log; openDocument logs and returns openDocumentSucceeds.
 */
#include "scripteddialogs.h"

namespace vextrel::test {

// Keeps recording order; empty when no call of that kind was made.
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

int ScriptedDialogs::messageBoxCount() const
{
    // Counts only the five message-box kinds and leaves out file dialogs and opened documents, so
    // one question plus two warnings gives 3.
    return count(DialogCall::Question) + count(DialogCall::Information) + count(DialogCall::Warning)
        + count(DialogCall::Error) + count(DialogCall::Message);
}

void ScriptedDialogs::record(DialogCall::Kind kind, const QString &title, const QString &text,
                             QMessageBox::StandardButtons buttons)
{
    calls.append(DialogCall {kind, title, text, buttons});
    // onCall runs before question or nextFileName takes a script entry, so it can still add
    // answers for this very call.
    if (onCall)
        onCall(calls.last());
}

// The default button plays no part; the answer comes only from the script.
QMessageBox::StandardButton ScriptedDialogs::question(QWidget *, const QString &title,
                                                      const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton)
{
    record(DialogCall::Question, title, text, buttons);
    if (answers.isEmpty()) {
        ++m_unexpected;
        return QMessageBox::NoButton;
    }
    return answers.takeFirst();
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
        ++m_unexpected;
        return {};
    }
    return fileNames.takeFirst();
}

QString ScriptedDialogs::getOpenFileName(QWidget *, const QString &startName)
{
    // File dialogs log an empty title and put the start name in the text.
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
    return openDocumentSucceeds;
}

} // namespace vextrel::test
