#pragma once

namespace vextrel {

struct KeyTables;

// The one owner of KeyTables::ProgramAllRunning, the program-wide flag that
// says a whole-keyboard run is under way. A scope sets the flag when it
// begins and clears it when it ends, on every path out, so the flag cannot be
// left set. A scope begun while the flag is already set leaves it to the one
// that set it: the main window holds one for its whole run (up to its closing
// message), and the link's run, inside it, holds one only when nobody else
// does (the command line, the tests).
class ProgramAllScope
{
public:
    explicit ProgramAllScope(KeyTables &tables);
    ~ProgramAllScope();
    ProgramAllScope(const ProgramAllScope &) = delete;
    ProgramAllScope &operator=(const ProgramAllScope &) = delete;

    // Whether a whole-keyboard run over tables is under way: what the
    // confirmations, the main window, the editors and the tester ask.
    static bool running(const KeyTables &tables);

private:
    KeyTables &m_tables;
    bool m_owner;
};

} // namespace vextrel
