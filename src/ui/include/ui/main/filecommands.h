#pragma once

#include "core/status.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QMainWindow;

namespace vextrel {

struct KeyTables;
class UserDialogs;

// The main window's file commands: ReadFile, WriteFile and PrintToFile over
// the window's tables, the file name their shared file dialog starts with,
// and whether the settings are saved (SettingsSaved). Messages and dialogs
// belong to the window; the status line is the window's.
class FileCommands : public QObject
{
    Q_OBJECT
public:
    // What a file command made of its turn.
    enum class Outcome {
        Done, // the file was read or written
        Cancelled, // the file dialog was cancelled or gave no name
        Declined, // the overwrite question was answered No or Cancel
        Failed, // the file could not be read or written; the user was told
    };

    FileCommands(KeyTables &tables, UserDialogs &dialogs, QMainWindow &window);

    // Reads a settings file into the tables; they change only when the whole
    // file was read. fileRead is emitted before the status line says so.
    Outcome readFile();
    // The same without the file dialog: reads the file at name (a recent
    // file, a file dropped onto the window). Done or Failed.
    Outcome readFileAt(const QString &name);
    // Writes the settings; once written they count as saved.
    Outcome writeFile();
    // Writes the settings report and has the desktop show it.
    Outcome printToFile();

    // The name the shared file dialog starts with next time.
    QString lastFileName() const { return m_fileName; }

    // True once WriteFile has saved the settings; the window clears it on
    // every press or click on a grid or lock button and every definition
    // stored.
    bool settingsSaved() const { return m_settingsSaved; }
    void setSettingsSaved(bool saved);

signals:
    // The tables now hold what the file at path held (the grid is still to
    // be redrawn).
    void fileRead(const QString &path);
    // The settings (WriteFile) were written to path.
    void fileWritten(const QString &path);
    // SettingsSaved changed.
    void settingsSavedChanged(bool saved);

private:
    using TableWriter = Status (*)(const KeyTables &, const std::filesystem::path &);
    Outcome saveAs(TableWriter write, const QString &failure,
                   const std::function<void(const QString &name)> &written);

    KeyTables &m_tables;
    UserDialogs &m_dialogs;
    QMainWindow &m_window;
    QString m_fileName; // shared by the three commands
    bool m_settingsSaved = false;
};

} // namespace vextrel
