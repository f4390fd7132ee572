/*
 * Parses the options shared by the keyboard commands (port, trace, since and the flags) into
 * LinkOptions, and the decimal value of delay. windowPort reads only --port for the main window
 * and does not validate it. parseLinkOptions validates the port and the combinations each port
 * allows. Both resolve the port through chosenPort: the command line first, then VEXTREL_PORT,
 * then sim. Words that are neither options nor option values are kept in order as operands, for
 * the caller to count.
 */
#include "app/clilinkoptions.h"

#include "core/status.h"

#include <cctype>
#include <utility>

namespace vextrel::cli {

namespace {

// The only call comes from parseLinkOptions for words of two or more characters, so word[0]
// exists. An optional sign must be followed by digits only: "-5" and "+12" pass, "-" and "-5x" do
// not.
bool looksLikeNumber(const std::string &word)
{
    // "-5" is a (bad) value for delay, not an unknown option.
    std::size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
    if (i == word.size())
        return false;
    for (; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

// "--name=value" split at the '='; any other word is a name without a value.
std::pair<std::string, std::optional<std::string>> splitOption(const std::string &word)
{
    // Split at the first '=': "--trace=a=b" gives "--trace" and "a=b"; "-x=1" is not split.
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos)
        return {word.substr(0, eq), word.substr(eq + 1)};
    return {word, std::nullopt};
}

// The port given on the command line, else the environment's, else "sim".
std::string chosenPort(const std::optional<std::string> &given, const char *portFromEnvironment)
{
    // A given empty port still wins over the environment, and parseLinkOptions then reports it as
    // unknown.
    if (given)
        return *given;
    // A null or empty variable is ignored.
    if (portFromEnvironment && *portFromEnvironment)
        return portFromEnvironment;
    return "sim";
}

} // namespace

// The last --port wins; a trailing --port without a value is ignored, and the value is returned
// unchecked.
std::string windowPort(const std::vector<std::string> &args, const char *portFromEnvironment)
{
    std::optional<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto [name, value] = splitOption(args[i]);
        if (name != "--port")
            continue;
        // The separate value word is consumed, so the loop skips it.
        if (!value && i + 1 < args.size())
            value = args[++i];
        if (value)
            given = *value;
    }
    return chosenPort(given, portFromEnvironment);
}

std::optional<LinkOptions> parseLinkOptions(const std::vector<std::string> &args,
                                            const char *portFromEnvironment, std::string &error)
{
    LinkOptions options;
    std::optional<std::string> port;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        auto [name, value] = splitOption(word);
        // Uses the inline value if there is one; otherwise it consumes the next word whatever it
        // is and advances i past it.
        auto takeValue = [&]() -> bool {
            if (value)
                return true;
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (name == "--port") {
            if (!takeValue())
                return std::nullopt;
            port = *value;
        } else if (name == "--trace") {
            if (!takeValue())
                return std::nullopt;
            // "--trace=" is refused here rather than passed on as an empty file name.
            if (value->empty()) {
                error = "--trace needs a file name or -";
                return std::nullopt;
            }
            options.trace = *value;
        } else if (name == "--since") {
            if (!takeValue())
                return std::nullopt;
            if (value->empty()) {
                error = "--since needs the settings file the keyboard holds";
                return std::nullopt;
            }
            options.since = *value;
        } else if (word == "--fast") {
            options.fast = true;
        } else if (word == "--show") {
            options.show = true;
        } else if (word == "--no-ack-check") {
            options.ackCheck = false;
        } else if (word == "--force") {
            options.force = true;
        } else if (word.size() > 1 && word[0] == '-' && !looksLikeNumber(word)) {
            // Flags match the whole word, so "--fast=yes" ends up here as an unknown option.
            error = "unknown option '" + printableBytes(word) + "'";
            return std::nullopt;
        } else {
            // Operands include "-" and signed numbers such as "-5", left for the caller to judge.
            options.operands.push_back(word);
        }
    }
    // Only decides whether the error message names VEXTREL_PORT as the source of a bad port.
    const bool fromEnvironment = !port && portFromEnvironment && *portFromEnvironment;
    // Resolved after the loop, so the last --port on the line is the one used.
    options.port = chosenPort(port, portFromEnvironment);
    if (options.port != "sim" && options.port != "hw" && options.port != "ioport") {
        error = "unknown port '" + printableBytes(options.port) + "'"
            + (fromEnvironment ? " in VEXTREL_PORT" : "") + " (use sim, hw or ioport)";
        return std::nullopt;
    }
    // Without real waits the hardware paths would be driven too fast, so --fast is allowed with
    // sim only.
    if (options.port != "sim" && options.fast) {
        error = "--fast skips the waits the keyboard needs; it works only with the emulated "
                "keyboard (--port sim)";
        return std::nullopt;
    }
    // Whatever --show would print comes from the emulated keyboard or from hw's replies, so ioport
    // is refused.
    if (options.port == "ioport" && options.show) {
        error = "--show lists what the emulated keyboard holds, or with --port hw what the "
                "keyboard answered; the raw I/O port path cannot read the keyboard's answers";
        return std::nullopt;
    }
    // The acknowledge check can only be turned off where answers are read, on hw.
    if (options.port != "hw" && !options.ackCheck) {
        error = "--no-ack-check works only with --port hw, the one path that reads the "
                "keyboard's answers";
        return std::nullopt;
    }
    return options;
}

// Nine digits at most keep value * 10 within int (999999999 is the largest). Signs are refused and
// leading zeros accepted: "007" gives 7, "-5" gives nullopt. Both bounds are inclusive.
std::optional<int> parseDecimal(const std::string &text, int low, int high)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace vextrel::cli
