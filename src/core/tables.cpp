/*
 * Holds the program's one set of key tables, with helpers that read hex byte entries and code
 * names from them. LoadTables fills the tables in a fixed order: the five table files, then the
 * default settings file, then the built-in captions. It stops at the first failure, with the
 * earlier tables already loaded.
 */
#include "core/tables.h"

#include "core/captions.h"
#include "core/numbers.h"
#include "core/settingsfile.h"
#include "core/tablefile.h"

namespace vextrel {

KeyTables &appTables()
{
    // Constructed on the first call and shared by every caller after that.
    static KeyTables tables;
    return tables;
}

bool isHexByteEntry(std::string_view text)
{
    text = trimBlanks(text);
    return text.size() == 2 && hexDigitValue(text[0]) >= 0 && hexDigitValue(text[1]) >= 0;
}

// Reads leading hex digits and stops at the first other character, and only the last two digits
// count: "1F2" gives 0xF2, while "G1" and an empty entry give 0.
std::uint8_t entryByte(std::string_view text)
{
    text = trimBlanks(text);
    unsigned value = 0;
    for (const char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            break;
        // Keep only what can reach the port, so long texts cannot overflow.
        value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
    }
    return static_cast<std::uint8_t>(value);
}

// Looks for an exact, case-sensitive match; the first equal entry wins, and -1 means no entry has
// that name.
std::int16_t FindCodeIndex(const KeyTables &tables, const std::string &name)
{
    for (std::size_t i = 0; i < tables.MakeCodeTable.size(); ++i) {
        if (tables.MakeCodeTable[i] == name)
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

Status LoadTables(KeyTables &tables, const std::filesystem::path &dir)
{
    tables.UnshiftedChars = "`1234567890-=qwertyuiop[]asdfghjkl;'zxcvbnm,./\\";
    tables.ShiftedChars = "~!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?|";

    const struct
    {
        const char *name;
        std::span<std::string> table;
    } files[] = {
        {AttrFile, tables.AttrTable},
        {AttrKeyFile, tables.AttrKeyTable},
        {MatrixFile, tables.MatrixTable},
        {MakeCodeFile, tables.MakeCodeTable},
        {MakeCodeKeyFile, tables.MakeCodeKeyTable},
    };
    for (const auto &file : files) {
        if (Status status = LoadTableFile(dir / file.name, file.table); !status)
            return status;
    }

    if (Status status = ReadSettingsFile(tables, dir / DefaultSettingsFile); !status)
        return status;

    const auto &captions = builtinKeyCaptions();
    for (std::size_t i = 0; i < captions.size(); ++i)
        tables.KeyCaptions[i] = captions[i];
    return Status::success();
}

} // namespace vextrel
