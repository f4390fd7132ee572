#include "core/tokentext.h"

#include "core/captions.h"

#include <algorithm>

namespace vextrel {

int stringCodeIndex(int keyIndex)
{
    // The navigation keys send their own codes in a string rather than the
    // keypad codes they share in a single key; Print Screen and Pause too.
    static constexpr struct
    {
        int key;
        int code;
    } remaps[] = {
        {89, 117}, // Insert
        {90, 116}, // Home
        {91, 123}, // Page Up
        {92, 118}, // Delete
        {93, 114}, // End
        {94, 122}, // Page Down
        {95, 121}, // UP
        {96, 115}, // LEFT
        {97, 119}, // DOWN
        {98, 120}, // RIGHT
        {103, 112}, // Print Screen
        {104, 113}, // Pause
    };
    for (const auto &remap : remaps) {
        if (remap.key == keyIndex)
            return remap.code;
    }
    return keyIndex;
}

std::string applyDisplayForms(std::string text)
{
    for (const DisplayForm &row : DisplayForms) {
        std::size_t at = 0;
        while ((at = text.find(row.text, at)) != std::string::npos) {
            text.replace(at, row.text.size(), row.form);
            at += row.form.size();
        }
    }
    return text;
}

std::string shiftedToken(const KeyTables &tables, const std::string &name)
{
    if (name.size() != 1)
        return name;
    const std::string shifted = shiftedName(tables, name);
    if (shifted == name)
        return name;
    return '<' + shifted + '>';
}

std::string unshiftedName(const KeyTables &tables, const std::string &token)
{
    if (token.size() != 1)
        return token;
    const auto at = tables.ShiftedChars.find(token[0]);
    if (at == std::string::npos || at >= tables.UnshiftedChars.size())
        return token;
    return std::string(1, tables.UnshiftedChars[at]);
}

KeyClickToken keyClickToken(const KeyTables &tables, int keyIndex, bool shiftDown)
{
    const int code = stringCodeIndex(keyIndex);
    const std::string &name = entryAt(tables.MakeCodeTable, code);
    // Code 0 ("NULL", byte 00) and an empty entry would end the string early
    // on the keyboard and turn the codes after them into commands.
    if (code <= 0 || name.empty())
        return {};
    return {static_cast<std::int16_t>(code), shiftDown ? shiftedToken(tables, name) : name};
}

std::string stringTokenText(const KeyTables &tables, const KeyDef &def)
{
    std::string text;
    bool shiftLatched = false;
    for (int slot = 1; slot <= StringSlots; ++slot) {
        const int code = def.Codes[static_cast<std::size_t>(slot)];
        if (code < 0)
            continue;
        std::string name = entryAt(tables.MakeCodeTable, code);
        if (shiftLatched)
            name = shiftedToken(tables, name);
        // The latch acts from the next slot on.
        if (name == "Shift(R)" || name == "Shift(L)")
            shiftLatched = true;
        else if (name == "shift break")
            shiftLatched = false;
        text += name;
        text += ' ';
    }
    return applyDisplayForms(std::move(text));
}

std::string singleKeyText(const KeyTables &tables, const KeyDef &def)
{
    std::string name = entryAt(tables.MakeCodeTable, def.CodeIndex);
    if (def.AttrIndex == AttrShift)
        name = shiftedName(tables, name);
    return '[' + name + "](" + entryAt(tables.AttrTable, def.AttrIndex) + ')';
}

std::string padDescription(const std::string &text)
{
    if (text.size() >= DescriptionWidth)
        return text;
    return std::string(DescriptionWidth - text.size(), ' ') + text;
}

Description describeKey(const KeyTables &tables, int n)
{
    if (n < 1 || n > KeyCount)
        return {};
    const KeyDef &def = tables.KeyTable[static_cast<std::size_t>(n)];
    if (def.IsString) {
        std::string text = stringTokenText(tables, def);
        std::string padded = padDescription(text);
        return {std::move(text), Description::TokenBox::Show, std::move(padded)};
    }
    if (def.CodeIndex > 0)
        return {singleKeyText(tables, def), Description::TokenBox::Hide, {}};
    // No code: Text1 empty and the token box, wherever it shows, blank.
    return {{}, Description::TokenBox::Keep, padDescription({})};
}

Description describeLock(const KeyTables &tables, int i)
{
    if (i < 1 || i > LockCount)
        return {};
    return {singleKeyText(tables, tables.LockTable[static_cast<std::size_t>(i)]),
            Description::TokenBox::Hide,
            {}};
}

namespace {

constexpr std::size_t longestEntry(std::string_view list)
{
    std::size_t longest = 0;
    std::size_t start = 1;
    while (start < list.size()) {
        const std::size_t end = list.find(' ', start);
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

constexpr std::size_t LongestWord
    = std::max(longestEntry(ShiftedCharWords), longestEntry(KeyNameWords));
static_assert(LongestWord == 8); // "padEnter", "PAGEDOWN"

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether word is an entry of list (the " entry " form), ignoring ASCII case.
bool inWordList(std::string_view list, std::string_view word)
{
    std::size_t start = 1;
    while (start < list.size()) {
        const std::size_t end = list.find(' ', start);
        const std::string_view entry = list.substr(start, end - start);
        if (entry.size() == word.size()
            && std::equal(entry.begin(), entry.end(), word.begin(),
                          [](char a, char b) { return asciiLower(a) == asciiLower(b); }))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

WordClass ClassifyWord(std::string_view word)
{
    // The lists hold no empty entry, and nothing longer than LongestWord; the
    // length test keeps long runs of text cheap.
    if (word.empty() || word.size() > LongestWord)
        return WordClass::Other;
    if (inWordList(ShiftedCharWords, word))
        return WordClass::ShiftedChar;
    if (inWordList(KeyNameWords, word))
        return WordClass::KeyName;
    return WordClass::Other;
}

} // namespace vextrel
