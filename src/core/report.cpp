/*
 * Builds a readable report of every key and key-lock definition, naming each code and attribute
 * through the tables instead of by index. It writes the report with CR LF line ends through
 * writeFileAtomically.
 */
#include "core/report.h"

#include "core/textfile.h"

namespace vextrel {

namespace {

constexpr const char *LineEnd = "\r\n";

void appendLine(std::string &out, const std::string &text)
{
    out += text;
    out += LineEnd;
}

// Writes four lines for a single key or lock: the number with its kind, the code name, the
// attribute name and the text. An index outside its table reads as an empty name.
void appendSingleBlock(std::string &out, const KeyTables &tables, const KeyDef &def,
                       const char *kind)
{
    appendLine(out, "Key Number:" + std::to_string(def.KeyNo) + kind);
    appendLine(out, "Key=" + entryAt(tables.MakeCodeTable, def.CodeIndex));
    appendLine(out, "Attribute=" + entryAt(tables.AttrTable, def.AttrIndex));
    appendLine(out, def.Text);
}

} // namespace

std::string formatSettingsReport(const KeyTables &tables)
{
    std::string out;
    out.reserve(80 * 4 * (KeyCount + LockCount));
    for (int p = 1; p <= KeyCount; ++p) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(p)];
        if (!def.IsString) {
            appendSingleBlock(out, tables, def, " (Single Key)");
            continue;
        }
        appendLine(out, "Key Number:" + std::to_string(def.KeyNo) + " (String Key)");
        std::string line = "String= ";
        // Only slots above 0 are listed, each name in angle brackets, e.g. "String= <A><B>"; empty
        // slots leave no mark.
        for (int slot = 1; slot <= StringSlots; ++slot) {
            const int code = def.Codes[static_cast<std::size_t>(slot)];
            if (code > 0)
                line += "<" + entryAt(tables.MakeCodeTable, code) + ">";
        }
        appendLine(out, line);
        appendLine(out, def.Text);
    }
    for (int i = 1; i <= LockCount; ++i)
        appendSingleBlock(out, tables, tables.LockTable[static_cast<std::size_t>(i)], " (KeyLock)");
    return out;
}

Status WriteSettingsReport(const KeyTables &tables, const std::filesystem::path &path)
{
    return writeFileAtomically(path, formatSettingsReport(tables));
}

} // namespace vextrel
