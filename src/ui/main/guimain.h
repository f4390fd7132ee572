#pragma once

#include <functional>

namespace vextrel {

class Form7;

// Starts the program's windows: QApplication, the keyboard backend
// (--port=sim|hw, --port sim|hw or VEXTREL_PORT; the emulated keyboard by
// default), the tables from the program's directory (or VEXTREL_DATA_DIR),
// then the main window, centred. Returns the exit status.
int runGui(int argc, char **argv);

// runGui with a hook that runs once the main window has been shown; the
// start-up benchmark uses it to end the program at that point.
int runGuiWith(int argc, char **argv, const std::function<void(Form7 &)> &whenShown);

} // namespace vextrel
