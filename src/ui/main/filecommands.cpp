#include "ui/main/filecommands.h"

#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/widgets/userdialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

namespace vextrel {

namespace {

constexpr int StatusMessageMs = 5000;

} // namespace

FileCommands::FileCommands(KeyTables &tables, UserDialogs &dialogs, QMainWindow &window)
    : QObject(&window)
    , m_tables(tables)
    , m_dialogs(dialogs)
    , m_window(window)
{
    setObjectName(QStringLiteral("fileCommands"));
}

void FileCommands::setSettingsSaved(bool saved)
{
    if (saved == m_settingsSaved)
        return;
    m_settingsSaved = saved;
    emit settingsSavedChanged(saved);
}

FileCommands::Outcome FileCommands::readFile()
{
    const QString name = m_dialogs.getOpenFileName(&m_window, m_fileName);
    if (name.isEmpty())
        return Outcome::Cancelled;
    return readFileAt(name);
}

FileCommands::Outcome FileCommands::readFileAt(const QString &name)
{
    m_fileName = name;

    // The tables change only when the whole file has been read.
    const Status status = ReadSettingsFile(m_tables, toFsPath(name));
    if (!status) {
        m_dialogs.error(&m_window, programTitle(),
                        tr("The settings file could not be read; nothing was changed.\n\n%1")
                            .arg(statusText(status)));
        return Outcome::Failed;
    }
    emit fileRead(name);
    m_window.statusBar()->showMessage(tr("Read %1").arg(QDir::toNativeSeparators(name)),
                                      StatusMessageMs);
    return Outcome::Done;
}

// The two commands that write a file: asks for the name to save under (on
// an existing file also whether to overwrite it), writes the tables with
// write and says when that failed, in a message starting with failure; once
// written, written runs with the name. Done, or Cancelled, Declined or Failed.
FileCommands::Outcome FileCommands::saveAs(TableWriter write, const QString &failure,
                                           const std::function<void(const QString &name)> &written)
{
    const QString name = m_dialogs.getSaveFileName(&m_window, m_fileName);
    if (name.isEmpty())
        return Outcome::Cancelled;
    m_fileName = name;
    if (QFileInfo::exists(name)) {
        const auto answer = m_dialogs.question(
            &m_window, QStringLiteral("SaveFile"), QStringLiteral("Want To Over Write This File?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
            QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return Outcome::Declined;
    }
    // Written to a temporary file and renamed over the old one, so a failure
    // leaves the old file as it was.
    const Status status = write(m_tables, toFsPath(name));
    if (!status) {
        m_dialogs.error(&m_window, programTitle(),
                        failure + QStringLiteral("\n\n") + statusText(status));
        return Outcome::Failed;
    }
    written(name);
    return Outcome::Done;
}

FileCommands::Outcome FileCommands::writeFile()
{
    return saveAs(WriteSettingsFile, tr("The settings could not be saved."),
                  [this](const QString &name) {
                      setSettingsSaved(true);
                      m_window.statusBar()->showMessage(
                          tr("Saved %1").arg(QDir::toNativeSeparators(name)), StatusMessageMs);
                      emit fileWritten(name);
                  });
}

// The desktop's program for text files shows the report; the file name never
// passes through a shell.
FileCommands::Outcome FileCommands::printToFile()
{
    return saveAs(WriteSettingsReport, tr("The settings report could not be written."),
                  [this](const QString &name) {
                      if (m_dialogs.openDocument(QFileInfo(name).absoluteFilePath()))
                          return;
                      m_dialogs.warning(&m_window, programTitle(),
                                        tr("The settings report was written to\n%1\nbut no "
                                           "program could be started to show it.")
                                            .arg(QDir::toNativeSeparators(name)));
                  });
}

} // namespace vextrel
