#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;

namespace vextrel {

struct KeyTables;
class KeyboardLink;
class KeyGrid;
class UserDialogs;

// Program All as the main window runs it: the warnings asked about first,
// the run under a ProgramAllScope held up to the closing message, the
// progress bar, and the controls switched off meanwhile: the grid's buttons,
// the window's commands (one QActionGroup) and its menus. While the
// positions go out, an item of the status line of its own
// (programAllProgress) says which one is being sent and the time left, as
// the command line's progress line computes them (RunProgress).
class ProgramAllRunner : public QObject
{
    Q_OBJECT
public:
    // controls holds every command that could start a second command
    // sequence, open a file or end the program during a run; menus the menus
    // that go off with them. The bar covers the toolbar strip during a run.
    ProgramAllRunner(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                     QMainWindow &window, KeyGrid &grid, QProgressBar &bar, QActionGroup &controls,
                     QList<QMenu *> menus);

    // Programs every key and key-lock position. True when the whole run went
    // out and "Process ok!" was shown.
    bool run();

    // Seconds from any fixed point, for the time left: the steady clock
    // unless a test stands in (an empty one restores it).
    using Clock = std::function<double()>;
    void setClock(Clock clock);

    // The status line's item: shown only while the positions go out.
    QLabel *progressItem() const { return m_progressItem; }

signals:
    // A run began (true) or ended (false): the controls have just been
    // switched off or on again.
    void runningChanged(bool running);
    // The run's progress in percent, as the bar shows it.
    void progress(int percent);

private:
    void setControlsEnabled(bool enabled);
    void showProgress(int percent);
    void yieldToTheNote();

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;
    QMainWindow &m_window;
    KeyGrid &m_grid;
    QProgressBar &m_bar;
    QActionGroup &m_controls;
    QList<QMenu *> m_menus;
    QLabel *m_progressItem = nullptr;
    Clock m_clock;
    double m_runStart = 0;
};

} // namespace vextrel
