// The settings-file reader on arbitrary bytes, starting from the shipped
// tables, followed on success by write-back, the report and a whole run into
// the emulated keyboard.
//
// Properties:
//  - a failed read leaves every table exactly as it was and names the file;
//  - a successful read changes only key positions 1..78 and key-lock
//    positions 1..6 (never a key lock's unused code slots);
//  - writing the tables and reading the text back gives the same tables, and
//    writing those gives the same text, 504 lines of it;
//  - the report has one line per field it shows (a text cannot add lines);
//  - a whole run over the emulated keyboard returns with the interrupt mask
//    restored and port access given up; when every string's codes are real
//    codes (no 0x00 byte, which would end the list early), it succeeds, waits
//    exactly the planned time, and the keyboard then holds what the tables
//    define and saw nothing wrong.

#include "core/programallscope.h"
#include "core/report.h"
#include "core/settingsfile.h"
#include "link/commandbytes.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"

#include "fuzzcheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace vextrel;

std::size_t countLines(const std::string &text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::uint8_t codeByte(const KeyTables &tables, int codeIndex)
{
    return entryByte(entryAt(tables.MakeCodeKeyTable, codeIndex));
}

std::uint8_t attrByte(const KeyTables &tables, int attrIndex)
{
    return entryByte(entryAt(tables.AttrKeyTable, attrIndex));
}

// The codes a string key sends: the bytes of its slots above 0, in order.
std::vector<std::uint8_t> stringCodes(const KeyTables &tables, const KeyDef &def)
{
    std::vector<std::uint8_t> codes;
    for (int slot = 1; slot <= StringSlots; ++slot) {
        const int code = def.Codes[static_cast<std::size_t>(slot)];
        if (code > 0)
            codes.push_back(codeByte(tables, code));
    }
    return codes;
}

// A code byte of 0x00 inside a string ends the keyboard's list there; the
// rest of the string is then read as commands, and what the keyboard ends up
// holding is no longer a simple function of the tables.
bool everyStringIsSound(const KeyTables &tables)
{
    for (int key = 1; key <= KeyCount; ++key) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(key)];
        if (!def.IsString)
            continue;
        const auto codes = stringCodes(tables, def);
        if (std::find(codes.begin(), codes.end(), ListEnd) != codes.end())
            return false;
    }
    return true;
}

void checkWriteBack(const KeyTables &tables)
{
    const std::string written = formatSettings(tables);
    FUZZ_CHECK(countLines(written) == static_cast<std::size_t>(SettingsLineCount));

    KeyTables again = fuzz::shippedTables();
    const Status reread = parseSettings(again, written, "written");
    FUZZ_CHECK(reread);
    FUZZ_CHECK(fuzz::sameTables(again, tables));
    FUZZ_CHECK(formatSettings(again) == written);
}

void checkReport(const KeyTables &tables)
{
    std::size_t lines = 4 * LockCount;
    for (int key = 1; key <= KeyCount; ++key)
        lines += tables.KeyTable[static_cast<std::size_t>(key)].IsString ? 3 : 4;
    FUZZ_CHECK(countLines(formatSettingsReport(tables)) == lines);

    for (const SettingsWarning &warning : checkIndices(tables)) {
        FUZZ_CHECK(warning.line >= 1 && warning.line <= SettingsLineCount);
        FUZZ_CHECK(!warning.message.empty());
    }
}

void checkHeld(const KeyTables &tables, const EmulatedKeyboard &keyboard)
{
    std::map<std::uint8_t, std::pair<std::uint8_t, std::uint8_t>> entries;
    std::map<std::uint8_t, std::vector<std::uint8_t>> strings;
    for (int key = 1; key <= KeyCount; ++key) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(key)];
        const std::uint8_t matrix = entryByte(entryAt(tables.MatrixTable, key));
        if (def.IsString) {
            // The entry plays the string numbered like the position.
            const auto number = static_cast<std::uint8_t>(key);
            entries[matrix] = {0x00, number};
            strings[number] = stringCodes(tables, def);
        } else {
            entries[matrix] = {codeByte(tables, def.CodeIndex), attrByte(tables, def.AttrIndex)};
        }
    }
    std::map<std::uint8_t, EmulatedLock> locks;
    for (int lock = 1; lock <= LockCount; ++lock) {
        const KeyDef &def = tables.LockTable[static_cast<std::size_t>(lock)];
        locks[lockNumberByte(lock)]
            = EmulatedLock {codeByte(tables, def.CodeIndex), attrByte(tables, def.AttrIndex)};
    }

    FUZZ_CHECK(keyboard.strings() == strings);
    FUZZ_CHECK(keyboard.locks() == locks);
    FUZZ_CHECK(keyboard.keys().size() == entries.size());
    for (const auto &[matrix, entry] : entries) {
        const auto held = keyboard.keys().find(matrix);
        FUZZ_CHECK(held != keyboard.keys().end());
        const EmulatedKey &key = held->second;
        FUZZ_CHECK(key.code == entry.first && key.attr == entry.second);
        // A code byte of 0x00 makes any entry a string key, also a single
        // key whose code entry is empty; it plays whatever string that is.
        FUZZ_CHECK(key.isString == (entry.first == 0x00));
        const auto string = strings.find(entry.second);
        const bool plays = key.isString && string != strings.end();
        FUZZ_CHECK(key.codes == (plays ? string->second : std::vector<std::uint8_t> {}));
    }
    FUZZ_CHECK(keyboard.protocolErrors().empty());
    FUZZ_CHECK(keyboard.scanningEnabled());
    FUZZ_CHECK(!keyboard.commandPending());
}

void checkRun(KeyTables &tables)
{
    EmulatedKeyboard keyboard;
    const std::uint8_t maskBefore = keyboard.maskRegister();
    KeyboardLink link(keyboard);
    long long waited = 0;
    link.setWaitStrategy([&waited](int ms) { waited += ms; });
    std::vector<int> progress;
    const Status run
        = link.programAllPositions(tables, [&progress](int value) { progress.push_back(value); });

    FUZZ_CHECK(!ProgramAllScope::running(tables));
    FUZZ_CHECK(!link.busy());
    FUZZ_CHECK(keyboard.maskRegister() == maskBefore);
    FUZZ_CHECK(!keyboard.accessOpen());
    FUZZ_CHECK(!keyboard.describeContents().empty());
    if (!everyStringIsSound(tables))
        return;

    FUZZ_CHECK(run);
    std::vector<int> steps(RunPositions + 1);
    for (int i = 0; i <= RunPositions; ++i)
        steps[static_cast<std::size_t>(i)] = i + 1;
    FUZZ_CHECK(progress == steps);
    FUZZ_CHECK(waited == programAllWaitMs(tables));
    checkHeld(tables, keyboard);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const KeyTables &shipped = fuzz::shippedTables();

    KeyTables tables = shipped;
    const Status status = parseSettings(tables, bytes, "fuzz");
    if (!status) {
        FUZZ_CHECK(fuzz::sameTables(tables, shipped));
        FUZZ_CHECK(status.file == "fuzz");
        FUZZ_CHECK(status.line >= 0 && status.line <= SettingsLineCount);
        FUZZ_CHECK(!status.message.empty());
        return 0;
    }

    FUZZ_CHECK(fuzz::textLines(bytes).size() >= static_cast<std::size_t>(SettingsLineCount));
    // Only the records of positions 1..78 and 1..6 are read; a key lock's
    // code slots are not part of its record.
    KeyTables rest = tables;
    for (int key = 1; key <= KeyCount; ++key)
        rest.KeyTable[static_cast<std::size_t>(key)]
            = shipped.KeyTable[static_cast<std::size_t>(key)];
    for (int lock = 1; lock <= LockCount; ++lock) {
        const auto at = static_cast<std::size_t>(lock);
        FUZZ_CHECK(tables.LockTable[at].Codes == shipped.LockTable[at].Codes);
        rest.LockTable[at] = shipped.LockTable[at];
    }
    FUZZ_CHECK(fuzz::sameTables(rest, shipped));

    checkWriteBack(tables);
    checkReport(tables);
    checkRun(tables);
    return 0;
}
