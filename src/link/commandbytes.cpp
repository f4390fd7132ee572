/*
 * Turns the key and key-lock definitions held in a KeyTables into the command bytes that program
 * the keyboard, and into the texts that report them. A full run has RunPositions steps: steps 1 to
 * KeyCount are keys, and each later step is a key-lock position numbered step minus KeyCount.
 * runStepBytes builds the bytes for one step. Comparing those bytes between two tables finds the
 * steps that changed, and runStepsToSend widens that set so a partial run leaves the same state as
 * a full one. programAllPlanMs prices each step in milliseconds from its byte count.
 */
#include "link/commandbytes.h"

#include <numeric>

namespace vextrel {

namespace {

// Each of these helpers looks up the table text at an index and turns it into a single command
// byte with entryByte.
std::uint8_t codeByte(const KeyTables &tables, int codeIndex)
{
    return entryByte(entryAt(tables.MakeCodeKeyTable, codeIndex));
}

std::uint8_t attrByte(const KeyTables &tables, int attrIndex)
{
    return entryByte(entryAt(tables.AttrKeyTable, attrIndex));
}

std::uint8_t matrixByte(const KeyTables &tables, int key)
{
    return entryByte(entryAt(tables.MatrixTable, key));
}

std::string number(int value)
{
    return std::to_string(value);
}

// Numbers in words, consecutive ones as ranges: "5", "1 to 12", "3, 7 and
// 40 to 42". Two consecutive numbers among others are two numbers ("1, 2
// and 78"); alone they stay a range ("1 to 2"), as a whole run says it.
std::string numberList(const std::vector<int> &numbers)
{
    std::vector<std::pair<int, int>> runs;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        runs.emplace_back(numbers[i], numbers[j]);
        i = j + 1;
    }
    std::vector<std::string> groups;
    for (const auto &[first, last] : runs) {
        if (first == last) {
            groups.push_back(number(first));
        } else if (last == first + 1 && runs.size() > 1) {
            groups.push_back(number(first));
            groups.push_back(number(last));
        } else {
            groups.push_back(number(first) + " to " + number(last));
        }
    }
    std::string text;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The last group is joined with " and " and the others with commas. An empty list gives an
        // empty string.
        if (g > 0)
            text += g + 1 == groups.size() ? " and " : ", ";
        text += groups[g];
    }
    return text;
}

} // namespace

// A lock number goes through entryByte as its decimal text, the same conversion that table entries
// get.
std::uint8_t lockNumberByte(int lock)
{
    return entryByte(std::to_string(lock));
}

std::vector<std::uint8_t> keyLockBytes(const KeyTables &tables, int lock, int codeIndex,
                                       int attrIndex)
{
    // Four bytes: the lock command, the lock number, the code and the attribute. No address
    // command comes first, because a lock entry carries its own number.
    return {CmdLockEntry, lockNumberByte(lock), codeByte(tables, codeIndex),
            attrByte(tables, attrIndex)};
}

std::vector<std::uint8_t> singleKeyBytes(const KeyTables &tables, int key, int codeIndex,
                                         int attrIndex)
{
    // The key's matrix byte is sent as an address, and a two-byte key entry with the code and the
    // attribute follows it.
    return {CmdAddress, matrixByte(tables, key), CmdKeyEntry, codeByte(tables, codeIndex),
            attrByte(tables, attrIndex)};
}

std::vector<std::uint8_t> stringKeyBytes(const KeyTables &tables, int key,
                                         const std::array<std::int16_t, 17> &codes)
{
    // The key entry points at a string numbered like the key position itself;
    // the string is then stored under that number.
    const auto keyNumber = static_cast<std::uint8_t>(key & 0xFF);
    // A 0x00 in the code position of the key entry marks a string key, and keyNumber in the
    // attribute position names the string. The code list then follows under address keyNumber.
    std::vector<std::uint8_t> bytes {
        CmdAddress, matrixByte(tables, key), CmdKeyEntry, 0x00, keyNumber, CmdAddress, keyNumber,
        CmdCodeList};
    // Slot 0 of codes is never read. Slots with a code of zero or less are left out, so gaps close
    // up and the list holds only the codes that are set.
    for (int slot = 1; slot <= StringSlots; ++slot) {
        if (codes[static_cast<std::size_t>(slot)] > 0)
            bytes.push_back(codeByte(tables, codes[static_cast<std::size_t>(slot)]));
    }
    bytes.push_back(ListEnd);
    return bytes;
}

std::vector<std::uint8_t> keyDelayBytes(std::uint8_t value)
{
    // The key delay is a one-value list at KeyDelayAddress, which the receiving side reads as a
    // delay rather than as a string.
    return {CmdAddress, KeyDelayAddress, CmdCodeList, value, ListEnd};
}

std::string keyLockMessage(const KeyTables &tables, int lock, int codeIndex, int attrIndex)
{
    return "Set Key Lock Define OK\r\r[" + std::to_string(lock) + "="
        + entryAt(tables.MakeCodeKeyTable, codeIndex) + entryAt(tables.AttrKeyTable, attrIndex)
        + "]";
}

std::string singleKeyMessage(const KeyTables &tables, int key, int codeIndex, int attrIndex)
{
    return "Set Single Key  OK\r\r[" + entryAt(tables.MatrixTable, key) + "="
        + entryAt(tables.MakeCodeKeyTable, codeIndex) + entryAt(tables.AttrKeyTable, attrIndex)
        + "]";
}

std::vector<std::uint8_t> runStepBytes(const KeyTables &tables, int step)
{
    // Steps outside both ranges, including 0 and negative numbers, give no bytes, so two tables
    // never differ at them.
    if (step >= 1 && step <= KeyCount) {
        const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(step)];
        if (def.IsString)
            return stringKeyBytes(tables, step, def.Codes);
        return singleKeyBytes(tables, step, def.CodeIndex, def.AttrIndex);
    }
    if (step > KeyCount && step <= RunPositions) {
        const int lock = step - KeyCount;
        const KeyDef &def = tables.LockTable[static_cast<std::size_t>(lock)];
        return keyLockBytes(tables, lock, def.CodeIndex, def.AttrIndex);
    }
    return {};
}

bool runStepDiffers(const KeyTables &before, const KeyTables &after, int step)
{
    return runStepBytes(before, step) != runStepBytes(after, step);
}

std::vector<int> differingRunSteps(const KeyTables &before, const KeyTables &after)
{
    std::vector<int> steps;
    for (int step = 1; step <= RunPositions; ++step) {
        if (runStepDiffers(before, after, step))
            steps.push_back(step);
    }
    return steps;
}

std::vector<int> runStepsToSend(const KeyTables &before, const KeyTables &after)
{
    std::vector<int> steps;
    std::array<bool, 256> written {}; // matrix bytes of the keys sent so far
    for (int step = 1; step <= RunPositions; ++step) {
        const bool isKey = step <= KeyCount;
        const std::uint8_t matrix = isKey ? matrixByte(after, step) : 0;
        // Once a key with some matrix byte has been sent, each later key with the same matrix byte
        // is sent too, changed or not, so the later step still writes that position last, as in a
        // full run. Lock steps have no matrix byte and are sent only when they differ.
        if (!runStepDiffers(before, after, step) && !(isKey && written[matrix]))
            continue;
        steps.push_back(step);
        if (isKey)
            written[matrix] = true;
    }
    return steps;
}

std::string runStepName(int step)
{
    return step <= KeyCount ? "key " + std::to_string(step)
                            : "key-lock position " + std::to_string(step - KeyCount);
}

std::string runStepsText(std::span<const int> steps)
{
    std::vector<int> keys;
    std::vector<int> locks;
    // Key steps keep their number and lock steps become their position. With steps 1, 2, 3 and
    // KeyCount + 2, the text is "keys 1 to 3 and key-lock position 2".
    for (const int step : steps)
        (step <= KeyCount ? keys : locks).push_back(step <= KeyCount ? step : step - KeyCount);
    std::string text;
    if (!keys.empty())
        text = (keys.size() == 1 ? "key " : "keys ") + numberList(keys);
    if (!locks.empty()) {
        if (!text.empty())
            text += " and ";
        text += (locks.size() == 1 ? "key-lock position " : "key-lock positions ")
            + numberList(locks);
    }
    return text;
}

std::vector<int> programAllPlanMs(const KeyTables &tables)
{
    std::vector<int> plan;
    plan.reserve(RunPositions);
    for (int step = 1; step <= RunPositions; ++step) {
        const auto bytes = static_cast<int>(runStepBytes(tables, step).size());
        // Each step costs two position delays plus one byte delay per byte. A single-key step has
        // five bytes, so it costs 2 * PositionDelayMs + 5 * ByteDelayMs. A step with no bytes
        // still costs the two position delays.
        plan.push_back(2 * PositionDelayMs + bytes * ByteDelayMs);
    }
    return plan;
}

long long programAllWaitMs(const KeyTables &tables)
{
    const auto plan = programAllPlanMs(tables);
    // The 0LL start value keeps the running sum in long long rather than int.
    return std::accumulate(plan.begin(), plan.end(), 0LL);
}

} // namespace vextrel
