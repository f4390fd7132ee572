// The main window's command line, read before any Qt object exists.
#include "app/cli.h"
#include "app/clilinkoptions.h"

#include "core/status.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vextrel::cli {

namespace {

// The options QApplication and its X11 and Wayland platforms read
// themselves, without their leading dash (Qt takes one dash or two).
constexpr std::array<std::string_view, 16> QtOptionsWithValue = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowicon",
    "icon",
    "qwindowtitle",
    "title",
    "session",
    "display",
    "name",
    "style",
    "stylesheet",
    "visual",
};
// Qt options that take no value, matched after their leading dashes are stripped.
constexpr std::array<std::string_view, 5> QtFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync",
};

bool among(std::string_view name, const auto &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::optional<WindowOptions> windowOptions(const std::vector<std::string> &args,
                                           const char *portFromEnvironment, std::string &error)
{
    WindowOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        std::string_view name = word;
        std::optional<std::string> value;
        // Only double-dash words split at '=': "--trace=out.txt" gives name "--trace" and value
        // "out.txt", while "-trace=x" stays whole.
        if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = std::string_view(word).substr(0, eq);
            value = word.substr(eq + 1);
        }
        // Here --port is only checked for a value and skipped; windowPort() rescans args for the
        // port once the loop ends.
        if (name == "--port" || name == "--trace") {
            if (!value) {
                if (i + 1 >= args.size()) {
                    error = std::string(name) + " needs a value";
                    return std::nullopt;
                }
                // Consumes the next word, so in {"--trace", "-"} the "-" is not read again as an
                // operand.
                value = args[++i];
            }
            if (name == "--trace") {
                if (value->empty()) {
                    error = "--trace needs a file name or -";
                    return std::nullopt;
                }
                options.trace = *value;
            }
            continue;
        }
        if (word == "--no-ack-check") {
            options.ackCheck = false;
            continue;
        }
        // bare loses one or two leading dashes; a word without a dash gets an empty bare, so it
        // can match no Qt option.
        std::string_view bare = word;
        if (bare.rfind("--", 0) == 0)
            bare.remove_prefix(2);
        else if (bare.rfind('-', 0) == 0)
            bare.remove_prefix(1);
        else
            bare = {};
        // Qt reads -style=NAME and -stylesheet=FILE as well.
        const bool styleWithValue
            = bare.rfind("style=", 0) == 0 || bare.rfind("stylesheet=", 0) == 0;
        if (!bare.empty() && among(bare, QtOptionsWithValue)) {
            if (i + 1 >= args.size()) {
                error = word + " needs a value";
                return std::nullopt;
            }
            // Skips the option's value, e.g. "-display :1" consumes ":1" unchecked.
            ++i;
            continue;
        }
        if (!bare.empty() && (among(bare, QtFlags) || styleWithValue))
            continue;
        // Only the first settings file is taken; a second file-like word falls through to the
        // error.
        if (options.file.empty() && windowFile(word)) {
            options.file = word;
            continue;
        }
        // An empty word or one without a leading dash is called an operand, the rest options; the
        // word goes through printableBytes() for the message.
        error = (word.empty() || word[0] != '-' ? "unexpected operand '" : "unknown option '")
            + printableBytes(word) + "'";
        return std::nullopt;
    }
    // The port is resolved last, over all args, by the same rule as the commands: the last --port,
    // else the environment value, else "sim".
    options.port = windowPort(args, portFromEnvironment);
    return options;
}

} // namespace vextrel::cli
