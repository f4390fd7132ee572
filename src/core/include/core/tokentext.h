#pragma once

// Token text: the notation in which a string key is shown, one token per code
// followed by one blank ("ShiftL{ <A> } b "). The string key editor builds it
// token by token; the main window's description line builds it from a KeyDef;
// the token box colours its words.

#include "core/tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vextrel {

// The code index that on-screen key keyIndex adds to a string. The key's own
// index, except for the twelve navigation and system keys, whose string codes
// are entries of their own ("Insert" 89 -> 117, ..., "Pause" 104 -> 113).
int stringCodeIndex(int keyIndex);

// One row of DisplayForms: every occurrence of text becomes form.
struct DisplayForm
{
    std::string_view text;
    std::string_view form;
};

// The short forms of code names in token text, applied row by row in this
// order, exact letter case. A make token opens a brace, a break token closes it.
inline constexpr std::array<DisplayForm, 15> DisplayForms = {{
    {"Shift(R)", "ShiftR{"},
    {"Shift(L)", "ShiftL{"},
    {"shift break", "}"},
    {"alt   break (left)", "}"},
    {"Alt(L)", "AltL{"},
    {"Ctrl(L)", "CtrlL{"},
    {"ctrl  break", "}"},
    {"alt   make  (right)", "AltR{"},
    {"alt   break (right)", "}"},
    {"Ctrl(R)", "CtrlR{"},
    {"Back space", "Back"},
    {"pad Enter", "padEnter"},
    {"Win95 Function", "W95F"},
    {"Win95(R)", "W95R"},
    {"Win95(L)", "W95L"},
}};

// text with every DisplayForms row applied in order to every occurrence.
std::string applyDisplayForms(std::string text);

// The token of name while Shift is down: "<X>" with X the shifted partner when
// name is one character of UnshiftedChars; otherwise name unchanged (an empty
// name, a longer name, a character without a partner).
std::string shiftedToken(const KeyTables &tables, const std::string &name);

// The reverse: a token that is one character of ShiftedChars becomes the name
// of its key ("!" -> "1", ":" -> ";"); any other token is returned unchanged.
std::string unshiftedName(const KeyTables &tables, const std::string &token);

// What a click on on-screen key keyIndex adds to a string: the remapped code
// index itself (never looked up by name, which would give the lower of two
// entries of the same name) and its token, shifted while Shift is down.
// codeIndex is -1 when the key has no code to add: an empty name, the NULL
// code or an index outside the code table.
struct KeyClickToken
{
    std::int16_t codeIndex = -1;
    std::string token;
};
KeyClickToken keyClickToken(const KeyTables &tables, int keyIndex, bool shiftDown);

// The token text of a string definition, display forms applied. Slots 1..16
// in order; only negative slots are left out. A one-character name is shown
// shifted ("<A>") after a Shift make name until the Shift break name; the latch
// starts released for every string.
std::string stringTokenText(const KeyTables &tables, const KeyDef &def);

// "[name](attribute name)", the name shifted in the shift state.
std::string singleKeyText(const KeyTables &tables, const KeyDef &def);

// The description line is right-aligned in a field of this many characters.
inline constexpr std::size_t DescriptionWidth = 100;

// text preceded by blanks up to DescriptionWidth characters; a longer text
// is returned unchanged.
std::string padDescription(const std::string &text);

// What the description line shows for a key or key-lock position. The line is
// a plain text box (Text1) with the token box (rtb2) lying over it.
struct Description
{
    enum class TokenBox {
        Hide, // Text1 shows plainText
        Show, // the token box shows tokenText over Text1
        Keep, // the token box keeps its visibility and takes tokenText
    };
    std::string plainText; // what Text1 shows
    TokenBox tokenBox = TokenBox::Hide;
    std::string tokenText;

    bool operator==(const Description &) const = default;
};

// Key position n (1..78): a string as padded token text in the token box; a
// single key as its singleKeyText in Text1; a key without a code (code index
// 0 or less) as nothing at all. Indices outside their tables read as empty
// names. A position outside 1..78 describes as an empty Text1.
Description describeKey(const KeyTables &tables, int n);

// Key-lock position i (1..6): always its singleKeyText in Text1.
Description describeLock(const KeyTables &tables, int i);

// The word lists of the token box, as one text each: the entries separated by
// single blanks, with a blank before the first and after the last.
inline constexpr std::string_view ShiftedCharWords
    = " <~> <!> <@> <#> <$> <%> <^> <&> <*> <(> <)> <_> <+> <|> <Q> <W> <E> <R> <T> <Y> <U> "
      "<I> <O> <P> <{> <}> <A> <S> <D> <F> <G> <H> <J> <K> <L> <:> <\"> <Z> <X> <C> <V> <B> "
      "<N> <M> <<> <>> <?> ";
inline constexpr std::string_view KeyNameWords
    = " } Pause W95F W95R W95L pad* pad- pad+ pad7 pad8 pad9 pad4 pad5 pad6 pad pad1 pad2 pad3 "
      "pad0 pad. padEnter Pad/ NULL ESC F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 Scroll Back Tab "
      "Caps Enter ShiftL{ ShiftR{ CtrlL{ AltL{ Space Num AltR{ CtrlR{ PrtSc END LEFT HOME INS "
      "DELETE DOWN RIGHT UP PAGEDOWN PAGEUP ";

enum class WordClass {
    ShiftedChar, // an entry of ShiftedCharWords
    KeyName, // an entry of KeyNameWords (and no shifted character)
    Other,
};

// The class of one word (a run without blank or tab), comparing with the list
// entries regardless of the case of ASCII letters. Any other character must
// match exactly, so a byte outside ASCII never makes a word match.
WordClass ClassifyWord(std::string_view word);

} // namespace vextrel
