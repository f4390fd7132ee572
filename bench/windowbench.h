#pragma once

#include "core/status.h"
#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "testsupport/scripteddialogs.h"
#include "ui/main/form7.h"

#include <functional>
#include <memory>
#include <optional>

namespace vextrel::benchmarks {

// What the window benchmarks stand on: the shipped tables, the emulated
// keyboard whose waits return at once (the commands are not what is
// measured), scripted dialogs and the main window over them.
struct WindowBench
{
    KeyTables tables;
    EmulatedKeyboard keyboard;
    KeyboardLink link {keyboard};
    test::ScriptedDialogs dialogs;
    std::unique_ptr<Form7> window;

    WindowBench();
    virtual ~WindowBench();

    // Loads the tables of the source tree's data folder; says why not on
    // standard error.
    bool loadTables();
    // The main window over the tables, built once.
    Form7 &makeWindow();
    // All the set-up a benchmark needs before it runs: by default the tables
    // and the window.
    virtual bool load();
};

// main() of a window benchmark: a QApplication, then setUp (a status ends
// the program with it before any benchmark: a failure, or a mode that
// measures something else), then the Google Benchmark runs, then tearDown
// while the application still exists.
struct WindowBenchSteps
{
    std::function<std::optional<int>()> setUp;
    std::function<void()> tearDown;
};
int runWindowBenchmarks(int argc, char **argv, const WindowBenchSteps &steps);
// The same where bench.load() is the whole set-up (1 when it fails); the
// window goes before the application does.
int runWindowBenchmarks(int argc, char **argv, WindowBench &bench);

} // namespace vextrel::benchmarks
