#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vextrel::cli {

// The options shared by the commands that talk to the keyboard.
struct LinkOptions
{
    std::string port = "sim"; // "sim", "hw" or "ioport"
    std::string trace; // empty: none; "-": standard output
    bool fast = false; // skip real waits (emulated keyboard only)
    // Afterwards print what the emulated keyboard holds, or what the real
    // keyboard answered (--port hw).
    bool show = false;
    bool ackCheck = true; // fail a command whose closing F4 is not acknowledged (hw)
    bool force = false; // program: send even what check warns about
    // program: the settings file the keyboard holds; only the positions
    // whose bytes differ from it are sent. Empty: every position.
    std::string since;
    std::vector<std::string> operands;
};

// Reads args (after the subcommand). --port and --trace take their value as
// the next word or after '='; without --port, VEXTREL_PORT names the port.
// Gives nothing and sets error when the command line is unusable.
std::optional<LinkOptions> parseLinkOptions(const std::vector<std::string> &args,
                                            const char *portFromEnvironment, std::string &error);

// The keyboard port named on the main window's command line, by the rule the
// commands follow: the last --port X or --port=X, else VEXTREL_PORT when it is
// set and not empty, else "sim". Every other word is left to Qt. The name is
// not checked here: the window says when it names no port it knows.
std::string windowPort(const std::vector<std::string> &args, const char *portFromEnvironment);

// A whole decimal number without sign or blanks, within [low, high].
std::optional<int> parseDecimal(const std::string &text, int low, int high);

} // namespace vextrel::cli
