/*
 * Reads and writes the settings file as KeyCount key records followed by LockCount key-lock
 * records, six lines each. The lines are key number, string flag, code index, attribute index,
 * sixteen code slots (empty for locks) and text. SettingsParser takes lines from one LineReader as
 * each record asks and stops at the first fault, keeping a Status that names the line reached.
 * parseSettings fills copies of the tables and assigns them only on success, and formatSettings
 * writes the same layout back. checkIndices and checkHeldModifiers leave the tables alone and
 * return warnings tagged with the file line holding each value, which listWarnings joins for
 * display.
 */
#include "core/settingsfile.h"

#include "core/modifiers.h"
#include "core/numbers.h"
#include "core/textfile.h"

#include <algorithm>
#include <cctype>

namespace vextrel {

namespace {

constexpr const char *LineEnd = "\r\n";

// Compares byte by byte after std::tolower; different lengths are never equal, so the caller trims
// blanks first.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

// Parses one file's lines record by record. The first fault stops it.
class SettingsParser
{
public:
    SettingsParser(std::string file, std::string_view bytes)
        : m_file(std::move(file))
        , m_lines(bytes)
    {
    }

    // Fills def from the next six lines in order. On a fault it returns the stored failure and
    // leaves def partly filled, which parseSettings throws away with its copy. For a lock record
    // (isKey false) the fifth line is taken but not parsed, so its Codes keep what they held.
    Status parseRecord(KeyDef &def, bool isKey)
    {
        std::string_view line;
        if (!next(line))
            return m_status;
        if (!readNumber(line, def.KeyNo, "key number"))
            return m_status;
        if (!next(line) || !readBoolean(line, def.IsString))
            return m_status;
        if (!next(line) || !readNumber(line, def.CodeIndex, "code index"))
            return m_status;
        if (!next(line) || !readNumber(line, def.AttrIndex, "attribute index"))
            return m_status;
        if (!next(line))
            return m_status;
        if (isKey && !readCodes(line, def.Codes))
            return m_status;
        if (!next(line))
            return m_status;
        // The text line is kept as it stands, blanks included; LineReader has already dropped the
        // CR of a CR LF ending.
        def.Text.assign(line);
        return Status::success();
    }

private:
    // m_lines.count() is the number of lines taken so far, which is the line just read, so the
    // failure names the line at fault. It always returns false, so callers can return fail(...)
    // directly.
    bool fail(std::string message)
    {
        m_status = Status::failure(m_file, m_lines.count(), std::move(message));
        return false;
    }

    // Lines are taken one at a time as the records need them, so lines after
    // the last record are never even looked at.
    bool next(std::string_view &line)
    {
        // At the end of the bytes, count() is the whole line count: a 100-line file fails with
        // "the file ends after 100 lines; 504 are needed".
        if (!m_lines.next(line))
            return fail("the file ends after " + std::to_string(m_lines.count()) + " lines; "
                        + std::to_string(SettingsLineCount) + " are needed");
        return true;
    }

    // A piece of the file as the message shows it: cut short, and with
    // control bytes escaped so that it cannot drive the terminal.
    static std::string quoted(std::string_view text)
    {
        // At most 40 bytes are shown, followed by "..." when more were cut.
        constexpr std::size_t shown = 40;
        // Appended, not "\"" + ...: GCC 12 warns of an overlapping copy there in
        // the hardened release build (a -Wrestrict false positive).
        std::string result(1, '"');
        result += printableBytes(text.substr(0, shown));
        if (text.size() > shown)
            result += "...";
        return result + "\"";
    }

    bool readNumber(std::string_view line, std::int16_t &field, const char *what)
    {
        if (auto value = parseInt16(line)) {
            field = *value;
            return true;
        }
        // A well-formed integer that parseInt16 refused can only be out of range, so it gets the
        // range message; anything else is reported as not a number.
        if (parseInteger(line))
            return fail(std::string(what) + " " + quoted(trimBlanks(line))
                        + " is outside -32768 to 32767");
        // "an attribute index", "a code index"
        const bool vowel = std::string_view("aeiou").find(what[0]) != std::string_view::npos;
        // The article follows only the first letter of what: "attribute index" gets "an", while
        // "key number" and "code index" get "a".
        return fail(std::string(vowel ? "expected an " : "expected a ") + what + ", found "
                    + quoted(line));
    }

    bool readBoolean(std::string_view line, bool &field)
    {
        const auto text = trimBlanks(line);
        if (equalsIgnoringCase(text, "True")) {
            field = true;
            return true;
        }
        if (equalsIgnoringCase(text, "False")) {
            field = false;
            return true;
        }
        // A number is also taken, and any nonzero value means True: "0" reads as False, "-1" or
        // "2" as True.
        if (auto value = parseInteger(text)) {
            field = *value != 0;
            return true;
        }
        return fail("expected True or False (string key or not), found " + quoted(line));
    }

    bool readCodes(std::string_view line, std::array<std::int16_t, 17> &codes)
    {
        // Sixteen integers separated by single blanks.
        const auto text = trimBlanks(line);
        // Slots are parsed into a local array and copied out only when all sixteen are good, so a
        // fault leaves codes untouched.
        std::array<std::int16_t, 17> slots {};
        std::size_t start = 0;
        for (int slot = 1; slot <= StringSlots; ++slot) {
            // Slots 1 to 15 end at the next blank, and slot 16 takes the rest of the trimmed line.
            // Two blanks in a row give an empty token, which fails as not a number.
            std::size_t end = slot < StringSlots ? text.find(' ', start) : text.size();
            if (end == std::string_view::npos)
                return fail("expected 16 code slots separated by single blanks, found "
                            + std::to_string(slot) + " in " + quoted(line));
            const auto token = text.substr(start, end - start);
            // A blank left inside the last token means more than sixteen values, e.g. "1 2 ... 16
            // 17".
            if (slot == StringSlots && token.find(' ') != std::string_view::npos)
                return fail("expected 16 code slots separated by single blanks, found more in "
                            + quoted(line));
            // A token with a tab anywhere is refused, since parseInt16 trims edge blanks and would
            // otherwise take "\t5" as 5.
            const auto value = token.find_first_of(" \t") == std::string_view::npos
                ? parseInt16(token)
                : std::nullopt;
            if (!value)
                return fail("code slot " + std::to_string(slot) + " " + quoted(token)
                            + " is not a number from -32768 to 32767");
            slots[static_cast<std::size_t>(slot)] = *value;
            // end + 1 steps past the single blank; after slot 16 the value is no longer used.
            start = end + 1;
        }
        codes = slots;
        return true;
    }

    std::string m_file;
    LineReader m_lines;
    Status m_status;
};

// Writes two upper-case hex digits after 0x, high nibble first, e.g. 171 becomes "0xAB".
std::string hexByteText(std::uint8_t byte)
{
    static const char hex[] = "0123456789ABCDEF";
    return std::string("0x") + hex[byte >> 4] + hex[byte & 0xF];
}

void appendNumber(std::string &out, int value)
{
    // " 5 " and "-1 ": a blank takes the place of the sign of a positive number.
    if (value >= 0)
        out += ' ';
    out += std::to_string(value);
    // Every number ends with a blank and then CR LF, e.g. 5 becomes " 5 \r\n"; parseInt16 trims
    // those blanks when the file is read back.
    out += ' ';
    out += LineEnd;
}

// Writes the six lines of one record in the order parseRecord reads them. A lock record's codes
// line is written empty, which parseRecord skips without parsing.
void appendRecord(std::string &out, const KeyDef &def, bool isKey)
{
    appendNumber(out, def.KeyNo);
    // Always written as True or False, though reading also accepts numbers.
    out += def.IsString ? "True" : "False";
    out += LineEnd;
    appendNumber(out, def.CodeIndex);
    appendNumber(out, def.AttrIndex);
    if (isKey) {
        // Sixteen values joined by single blanks with no edge blanks: the exact form readCodes
        // requires.
        for (int slot = 1; slot <= StringSlots; ++slot) {
            if (slot > 1)
                out += ' ';
            out += std::to_string(def.Codes[static_cast<std::size_t>(slot)]);
        }
    }
    out += LineEnd;
    out += def.Text;
    out += LineEnd;
}

} // namespace

// The whole file is read into memory first, with readFileBytes refusing non-regular and oversized
// files. A read failure returns before the tables are touched.
Status ReadSettingsFile(KeyTables &tables, const std::filesystem::path &path)
{
    std::string bytes;
    if (Status status = readFileBytes(path, bytes); !status)
        return status;
    return parseSettings(tables, bytes, path.string());
}

Status parseSettings(KeyTables &tables, std::string_view bytes, const std::string &fileName)
{
    // Parse into copies; the tables change only when the whole file is sound.
    auto keys = tables.KeyTable;
    auto locks = tables.LockTable;
    // One parser runs through every record, so each record starts where the previous one stopped:
    // key records come first, then the lock records after them.
    SettingsParser parser(fileName, bytes);
    for (int p = 1; p <= KeyCount; ++p) {
        if (Status status = parser.parseRecord(keys[static_cast<std::size_t>(p)], true); !status)
            return status;
    }
    for (int i = 1; i <= LockCount; ++i) {
        if (Status status = parser.parseRecord(locks[static_cast<std::size_t>(i)], false); !status)
            return status;
    }
    // Reached only when every record parsed; both tables are assigned together, so old and new
    // records never mix.
    tables.KeyTable = keys;
    tables.LockTable = locks;
    return Status::success();
}

std::string formatSettings(const KeyTables &tables)
{
    std::string out;
    // 64 bytes a line is only a reservation; the string grows as needed.
    out.reserve(64 * SettingsLineCount);
    for (int p = 1; p <= KeyCount; ++p)
        appendRecord(out, tables.KeyTable[static_cast<std::size_t>(p)], true);
    for (int i = 1; i <= LockCount; ++i)
        appendRecord(out, tables.LockTable[static_cast<std::size_t>(i)], false);
    return out;
}

Status WriteSettingsFile(const KeyTables &tables, const std::filesystem::path &path)
{
    return writeFileAtomically(path, formatSettings(tables));
}

// Returns warnings in file order, key records before lock records. An empty result means no index
// was outside its table and no sent entry was other than a two-digit hexadecimal byte.
std::vector<SettingsWarning> checkIndices(const KeyTables &tables)
{
    std::vector<SettingsWarning> warnings;
    // Highest usable index of each table: a table of 100 entries gives 99.
    const int lastCode = static_cast<int>(tables.MakeCodeTable.size()) - 1;
    const int lastAttr = static_cast<int>(tables.AttrTable.size()) - 1;

    // An index outside its table; it reads as an empty entry everywhere.
    auto outside = [&](int line, int value, int last, const std::string &what) {
        // Returns true when it warned, so the caller skips the entry check for an index that has
        // no entry to check.
        if (value < 0 || value > last) {
            warnings.push_back({line,
                                what + " " + std::to_string(value) + " is outside 0 to "
                                    + std::to_string(last) + "; it is read as an empty entry"});
            return true;
        }
        return false;
    };
    // An index inside its table whose byte entry is not a byte: the keyboard
    // receives something other than what the table meant.
    auto unsound = [&](int line, const std::string &entry, const char *table,
                       const std::string &what, const char *consequence = "") {
        // isHexByteEntry trims blanks first, so " 1F " passes. Anything else, such as "1" or
        // "1FF", is reported together with the byte that entryByte actually makes of it.
        if (isHexByteEntry(entry))
            return;
        // The entry is escaped with printableBytes, so its bytes cannot drive the terminal through
        // the message.
        const std::string name = trimBlanks(entry).empty()
            ? std::string("an empty entry")
            : "\"" + printableBytes(entry) + "\", not a two-digit hexadecimal byte,";
        warnings.push_back({line,
                            what + " names " + name + " in " + table + "; it goes out as "
                                + hexByteText(entryByte(entry)) + consequence});
    };
    auto describe = [](const char *kind, int position) {
        return std::string(kind) + " " + std::to_string(position) + ": ";
    };
    // Code and attribute of a single key or a key-lock position.
    auto checkSingle = [&](int first, const KeyDef &def, const std::string &where, bool sent) {
        // first+2 and first+3 are the record's code and attribute index lines. The entry check
        // runs only for values that are sent: a string key's single code and attribute get only
        // the range check.
        if (!outside(first + 2, def.CodeIndex, lastCode, where + "code index") && sent)
            unsound(first + 2, entryAt(tables.MakeCodeKeyTable, def.CodeIndex), MakeCodeKeyFile,
                    where + "code index " + std::to_string(def.CodeIndex));
        if (!outside(first + 3, def.AttrIndex, lastAttr, where + "attribute index") && sent)
            unsound(first + 3, entryAt(tables.AttrKeyTable, def.AttrIndex), AttrKeyFile,
                    where + "attribute index " + std::to_string(def.AttrIndex));
    };

    for (int p = 1; p <= KeyCount; ++p) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(p)];
        const int first = (p - 1) * SettingsRecordLines + 1;
        const auto where = describe("key", p);
        // A string key sends its codes, a single key its code and attribute.
        checkSingle(first, def, where, !def.IsString);
        // Slots of 0 or less hold no code; only codes above the table are wrong.
        for (int slot = 1; slot <= StringSlots; ++slot) {
            const int code = def.Codes[static_cast<std::size_t>(slot)];
            const auto what = where + "code slot " + std::to_string(slot) + " holds code";
            // Slot values of 0 or less match neither branch. For a single key the codes are not
            // sent, so only codes above the table are reported.
            if (code > lastCode)
                outside(first + 4, code, lastCode, what);
            else if (code > 0 && def.IsString)
                unsound(first + 4, tables.MakeCodeKeyTable[static_cast<std::size_t>(code)],
                        MakeCodeKeyFile, what + " " + std::to_string(code),
                        entryByte(tables.MakeCodeKeyTable[static_cast<std::size_t>(code)]) == 0
                            ? ", which ends the string there"
                            : "");
        }
    }
    for (int i = 1; i <= LockCount; ++i) {
        const KeyDef &def = tables.LockTable[static_cast<std::size_t>(i)];
        // Lock records follow all key records, so lock i starts at line (KeyCount+i-1)*6+1. A
        // lock's code and attribute are always sent and so always get both checks.
        const int first = (KeyCount + i - 1) * SettingsRecordLines + 1;
        checkSingle(first, def, describe("key lock", i), true);
    }
    return warnings;
}

// Only string keys are checked, through heldModifiers, which returns at most one entry per
// modifier left held. Each warning points at the record's codes line, (p-1)*6+5.
std::vector<SettingsWarning> checkHeldModifiers(const KeyTables &tables)
{
    std::vector<SettingsWarning> warnings;
    for (int p = 1; p <= KeyCount; ++p) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(p)];
        if (!def.IsString)
            continue;
        const int codesLine = (p - 1) * SettingsRecordLines + 5;
        for (const HeldModifier &held : heldModifiers(tables, def.Codes))
            warnings.push_back(
                {codesLine, "key " + std::to_string(p) + ": " + heldModifierMessage(held)});
    }
    return warnings;
}

// Joins at most shown messages, one per line, then adds "and N more": 7 warnings with shown 5 give
// five lines and "and 2 more". The last newline is dropped, and no warnings give an empty string.
std::string listWarnings(const std::vector<SettingsWarning> &warnings, std::size_t shown)
{
    std::string text;
    for (std::size_t i = 0; i < warnings.size() && i < shown; ++i)
        text += warnings[i].message + "\n";
    if (warnings.size() > shown)
        text += "and " + std::to_string(warnings.size() - shown) + " more\n";
    if (!text.empty())
        text.pop_back();
    return text;
}

} // namespace vextrel
