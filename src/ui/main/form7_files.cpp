// The file commands of the main window: ReadFile, WriteFile and PrintToFile.
#include "ui/main/form7.h"

#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/widgets/userdialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

namespace vextrel {

Form7::FileOutcome Form7::readFile()
{
    const QString name = m_dialogs.getOpenFileName(this, m_fileName);
    if (name.isEmpty())
        return FileOutcome::Cancelled;
    return readNamedFile(name);
}

Form7::FileOutcome Form7::readNamedFile(const QString &name)
{
    m_fileName = name;

    // The tables change only when the whole file has been read.
    const Status status = ReadSettingsFile(m_tables, toFsPath(name));
    if (!status) {
        m_dialogs.error(this, programTitle(),
                        tr("The settings file could not be read; nothing was changed.\n\n%1")
                            .arg(statusText(status)));
        return FileOutcome::Failed;
    }
    Refreshkb();
    keyTableChanged();
    statusBar()->showMessage(tr("Read %1").arg(QDir::toNativeSeparators(name)), 5000);
    return FileOutcome::Done;
}

// The two commands that write a file: asks for the name to save under (on
// an existing file also whether to overwrite it), writes the tables with
// write and says when that failed, in a message starting with failure; once
// written, written runs with the name. Done, or Cancelled, Declined or Failed.
Form7::FileOutcome Form7::saveAs(TableWriter write, const QString &failure,
                                 const std::function<void(const QString &name)> &written)
{
    const QString name = m_dialogs.getSaveFileName(this, m_fileName);
    if (name.isEmpty())
        return FileOutcome::Cancelled;
    m_fileName = name;
    if (QFileInfo::exists(name)) {
        const auto answer = m_dialogs.question(
            this, QStringLiteral("SaveFile"), QStringLiteral("Want To Over Write This File?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
            QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return FileOutcome::Declined;
    }
    // Written to a temporary file and renamed over the old one, so a failure
    // leaves the old file as it was.
    const Status status = write(m_tables, toFsPath(name));
    if (!status) {
        m_dialogs.error(this, programTitle(),
                        failure + QStringLiteral("\n\n") + statusText(status));
        return FileOutcome::Failed;
    }
    written(name);
    return FileOutcome::Done;
}

Form7::FileOutcome Form7::writeFile()
{
    return saveAs(
        WriteSettingsFile, tr("The settings could not be saved."), [this](const QString &name) {
            m_settingsSaved = true;
            statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(name)), 5000);
        });
}

// The desktop's program for text files shows the report; the file name never
// passes through a shell.
Form7::FileOutcome Form7::printToFile()
{
    return saveAs(WriteSettingsReport, tr("The settings report could not be written."),
                  [this](const QString &name) {
                      if (m_dialogs.openDocument(QFileInfo(name).absoluteFilePath()))
                          return;
                      m_dialogs.warning(this, programTitle(),
                                        tr("The settings report was written to\n%1\nbut no "
                                           "program could be started to show it.")
                                            .arg(QDir::toNativeSeparators(name)));
                  });
}

} // namespace vextrel
