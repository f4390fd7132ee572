/*
 * Tests the token-text functions: key-code remapping, display-form substitution, shifted-character
 * tokens, key-click tokens, string token text with its Shift latch, key and lock descriptions with
 * their padding, and word classification. Most tests read the tables loaded once from the shipped
 * table files. Tests that edit an entry copy them first, so the shared tables stay unchanged for
 * later tests. Cases sit in arrays of input and expected output, checked in a loop that streams
 * the input into each failure message.
 */
#include "core/tokentext.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>

namespace vextrel {

// Readable failures.
void PrintTo(const Description &d, std::ostream *out)
{
    // The array is indexed by the integer value of tokenBox, so the names must stay in the order
    // of the TokenBox enumerators.
    static const char *const boxes[] = {"Hide", "Show", "Keep"};
    *out << "{plainText \"" << d.plainText << "\", " << boxes[static_cast<int>(d.tokenBox)]
         << ", tokenText \"" << d.tokenText << "\"}";
}

namespace {

const KeyTables &shipped()
{
    // A function-local static is built on the first call only, so every test shares one load of
    // the table files.
    static const KeyTables tables = test::loadShippedTables()->tables;
    return tables;
}

// The twelve listed keys remap. Every other key maps to itself, including 0, negatives, and
// neighbours just outside the remapped keys such as 88, 99, 102 and 105.
TEST(StringCodeIndex, RemapsTheTwelveKeysAndKeepsTheOthers)
{
    const std::pair<int, int> cases[] = {
        {89, 117},
        {90, 116},
        {91, 123},
        {92, 118},
        {93, 114},
        {94, 122},
        {95, 121},
        {96, 115},
        {97, 119},
        {98, 120},
        {103, 112},
        {104, 113},
        // everything else is its own code
        {0, 0},
        {1, 1},
        {43, 43},
        {88, 88},
        {99, 99},
        {102, 102},
        {105, 105},
        {-1, -1},
    };
    for (const auto &[key, code] : cases)
        EXPECT_EQ(stringCodeIndex(key), code) << "key " << key;
}

// Matching is exact in letter case and in inner blanks. Every occurrence is replaced, even where
// tokens touch: "Shift(L)shift break" becomes "ShiftL{}".
TEST(DisplayForms, ApplyEveryRowToEveryOccurrenceWithExactCase)
{
    const std::pair<const char *, const char *> cases[] = {
        // every row once
        {"Shift(R) Shift(L) shift break alt   break (left) Alt(L) Ctrl(L) ctrl  break ",
         "ShiftR{ ShiftL{ } } AltL{ CtrlL{ } "},
        {"alt   make  (right) alt   break (right) Ctrl(R) Back space pad Enter ",
         "AltR{ } CtrlR{ Back padEnter "},
        {"Win95 Function Win95(R) Win95(L) ", "W95F W95R W95L "},
        // every occurrence, also where tokens touch
        {"Shift(L) a shift break Shift(L) b shift break ", "ShiftL{ a } ShiftL{ b } "},
        {"Shift(L)shift break", "ShiftL{}"},
        // letter case and inner blanks count
        {"SHIFT(L) Shift break shift  break back space Alt(R) ",
         "SHIFT(L) Shift break shift  break back space Alt(R) "},
        // names without a display form stay as they are
        {"a Pause Print Screen Enter(pad) ", "a Pause Print Screen Enter(pad) "},
        {"", ""},
    };
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(applyDisplayForms(text), shown) << text;
}

TEST(DisplayForms, ReplaceOnceWithoutRescanningTheirOwnOutput)
{
    // "alt   break (left)" and "alt   break (right)" share their first eleven
    // characters: each closes its own brace and nothing else.
    EXPECT_EQ(applyDisplayForms("alt   break (left)alt   break (right)"), "}}");
    // A form is not looked at again by its own row.
    EXPECT_EQ(applyDisplayForms("Back spaceBack space"), "BackBack");
}

// Each one-character name becomes its shifted partner in angle brackets, and unshiftedName on that
// partner gives back the name: "1" gives "<!>", and "!" maps back to "1".
TEST(ShiftedTokens, WrapTheShiftedPartnerAndMapBack)
{
    struct Case
    {
        const char *name;
        const char *token; // shiftedToken
        const char *back; // unshiftedName of the shifted character
    };
    const Case cases[] = {
        {"a", "<A>", "a"},   {"1", "<!>", "1"},  {"`", "<~>", "`"}, {";", "<:>", ";"},
        {"\\", "<|>", "\\"}, {"'", "<\">", "'"}, {"/", "<?>", "/"}, {"=", "<+>", "="},
    };
    const KeyTables &t = shipped();
    for (const Case &c : cases) {
        const std::string token = shiftedToken(t, c.name);
        EXPECT_EQ(token, c.token) << c.name;
        // substr(1, 1) takes the character between the angle brackets.
        EXPECT_EQ(unshiftedName(t, token.substr(1, 1)), c.back) << c.name;
    }
}

// Only a one-character name with a partner is wrapped. Uppercase "A", already wrapped tokens and
// longer names come back unchanged, and unshiftedName changes only a bare partner character.
TEST(ShiftedTokens, LeaveEverythingElseUnchanged)
{
    const KeyTables &t = shipped();
    // An empty name must not count as found at the first position ("<~>").
    for (const char *name : {"", "*", "F1", "Shift(L)", "12", "qw", "A", "<A>"})
        EXPECT_EQ(shiftedToken(t, name), name) << name;
    for (const char *token : {"", "a", "1", "F1", "Shift(L)", "AS", "<A>"})
        EXPECT_EQ(unshiftedName(t, token), token) << token;
}

// keyClickToken reports the remapped code with the name, shifted when asked. A code index of -1
// with an empty token means nothing to add.
TEST(KeyClickTokens, GiveTheRemappedCodeAndTheShownToken)
{
    // A copy, because the next line edits an entry.
    KeyTables t = shipped();
    t.MakeCodeTable[60].clear(); // "b" made empty, as a broken table file would
    struct Case
    {
        int key;
        bool shift;
        int code;
        const char *token;
    };
    const Case cases[] = {
        {43, false, 43, "a"},
        {43, true, 43, "<A>"},
        {16, true, 16, "<!>"},
        {2, true, 2, "F1"}, // no shifted form
        // the Pause key sends its own code, not the lower entry of the same name
        {104, false, 113, "Pause"},
        {103, true, 112, "PrtSc"},
        {89, false, 117, "INS  key   ( not numeric part )"},
        // nothing to add: the NULL code, an empty name, outside the table
        {0, false, -1, ""},
        {60, true, -1, ""},
        {150, false, -1, ""},
        {-3, false, -1, ""},
        {500, false, -1, ""},
    };
    for (const Case &c : cases) {
        const KeyClickToken got = keyClickToken(t, c.key, c.shift);
        EXPECT_EQ(got.codeIndex, c.code) << "key " << c.key;
        EXPECT_EQ(got.token, c.token) << "key " << c.key;
    }
}

// A KeyDef for a string: the given codes in slots 1.., the rest -1.
KeyDef stringDef(std::initializer_list<int> codes)
{
    // Every slot starts at -1 so unused slots are skipped. Slot 0 is set apart because
    // stringTokenText reads only slots 1 and up (see the sixteen-slot test).
    KeyDef def;
    def.IsString = true;
    def.Codes.fill(-1);
    def.Codes[0] = 0;
    int slot = 1;
    for (int code : codes)
        def.Codes[static_cast<std::size_t>(slot++)] = static_cast<std::int16_t>(code);
    return def;
}

// A single-key definition. IsString and Codes keep KeyDef's defaults.
KeyDef singleDef(int code, int attr)
{
    KeyDef def;
    def.CodeIndex = static_cast<std::int16_t>(code);
    def.AttrIndex = static_cast<std::int16_t>(attr);
    return def;
}

// In these cases codes 55 and 66 latch Shift and 106 releases it. Trace of the first case: 55
// gives "ShiftL{ ", 43 while latched gives "<A> ", 106 gives "} ", and 60 gives "b ". A single
// break clears the latch even after two Shift presses, and Ctrl (68) does not latch. In "out of
// range", 500 and 201 each add only their blank, while -0x7fff - 1 is negative and left out, which
// gives "a" followed by three blanks and then "b ".
TEST(StringTokenText, FollowsTheShiftLatch)
{
    struct Case
    {
        const char *what;
        KeyDef def;
        const char *text;
    };
    const Case cases[] = {
        {"Shift(L) a, shift break, b", stringDef({55, 43, 106, 60}), "ShiftL{ <A> } b "},
        {"Shift(R) 1 ; \\ ' ", stringDef({66, 16, 52, 67, 53}), "ShiftR{ <!> <:> <|> <\"> "},
        {"latch acts from the next slot", stringDef({43, 55, 43}), "a ShiftL{ <A> "},
        {"Shift(L) Shift(R) then one break", stringDef({55, 66, 106, 43}), "ShiftL{ ShiftR{ } a "},
        {"Ctrl does not shift", stringDef({68, 43, 107}), "CtrlL{ a } "},
        {"longer names stay", stringDef({55, 2, 81, 104}), "ShiftL{ F1 1(End) Pause "},
        {"Alt(R) from the string editor", stringDef({109, 43, 110}), "AltR{ a } "},
        {"no codes", stringDef({}), ""},
        // slot 0 is a code ("NULL"); only negative slots are left out
        {"NULL and gaps", stringDef({0, -1, 43, -5, 60}), "NULL a b "},
        // outside the table: an empty name, shown as its blank only
        {"out of range", stringDef({43, 500, -0x7fff - 1, 201, 60}), "a   b "},
        {"latched, empty name", stringDef({55, 150, 43}), "ShiftL{  <A> "},
    };
    KeyTables t = shipped();
    for (const Case &c : cases)
        EXPECT_EQ(stringTokenText(t, c.def), c.text) << c.what;

    // a one-character name without a shifted partner shows unchanged
    t.MakeCodeTable[150] = "*";
    EXPECT_EQ(stringTokenText(t, stringDef({55, 150})), "ShiftL{ * ");
}

// Slots 1 to StringSlots hold codes 1 to 16 here, which yields sixteen names from "ESC" to "1".
TEST(StringTokenText, FillsAllSixteenSlots)
{
    KeyDef def = stringDef({});
    for (int slot = 1; slot <= StringSlots; ++slot)
        def.Codes[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(slot);
    def.Codes[0] = 43; // never part of the string
    EXPECT_EQ(stringTokenText(shipped(), def),
              "ESC F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 Scroll ` 1 ");
}

// A single key shows "[name](attribute name)" with the box hidden. Attribute 2 shows the shifted
// partner without brackets. A code of 0 or below keeps the box with 100 blanks. A string shows its
// text, padded on the left in tokenText: "ShiftL{ <A> } b " has 16 characters, so 84 blanks bring
// it to 100.
TEST(Descriptions, OfKeys)
{
    using Box = Description::TokenBox;
    const std::string blanks100(100, ' ');
    struct Case
    {
        const char *what;
        KeyDef def;
        Description shown;
    };
    const Case cases[] = {
        {"single key", singleDef(43, 0), {"[a](Normal State)", Box::Hide, ""}},
        {"shift state", singleDef(43, 2), {"[A](Shift State)", Box::Hide, ""}},
        {"shift state, quote", singleDef(53, 2), {"[\"](Shift State)", Box::Hide, ""}},
        {"shift state, no partner", singleDef(2, 2), {"[F1](Shift State)", Box::Hide, ""}},
        // no display forms for a single key
        {"modifier", singleDef(55, 1), {"[Shift(L)](Ctrl State)", Box::Hide, ""}},
        {"E0 key", singleDef(89, 8), {"[Insert](E0 extent key setting)", Box::Hide, ""}},
        {"code 0", singleDef(0, 0), {"", Box::Keep, blanks100}},
        {"negative code", singleDef(-4, 2), {"", Box::Keep, blanks100}},
        {"code outside the table", singleDef(300, 0), {"[](Normal State)", Box::Hide, ""}},
        {"attribute outside the table", singleDef(43, 99), {"[a]()", Box::Hide, ""}},
        {"attribute negative", singleDef(43, -1), {"[a]()", Box::Hide, ""}},
        {"string",
         stringDef({55, 43, 106, 60}),
         {"ShiftL{ <A> } b ", Box::Show, std::string(84, ' ') + "ShiftL{ <A> } b "}},
        {"empty string", stringDef({}), {"", Box::Show, blanks100}},
    };
    KeyTables t = shipped();
    for (const Case &c : cases) {
        // The same position in the copied tables is overwritten for each case.
        t.KeyTable[27] = c.def;
        EXPECT_EQ(describeKey(t, 27), c.shown) << c.what;
    }
}

// padDescription adds blanks on the left up to 100 characters and leaves longer text as it is.
TEST(Descriptions, PadTokenTextToOneHundredCharacters)
{
    const std::pair<std::size_t, std::size_t> lengths[]
        = {{0, 100}, {1, 100}, {99, 100}, {100, 100}, {101, 101}, {250, 250}};
    for (const auto &[length, padded] : lengths) {
        const std::string text(length, 'x');
        const std::string got = padDescription(text);
        EXPECT_EQ(got.size(), padded) << length;
        EXPECT_TRUE(got.ends_with(text)) << length;
        // The first non-blank sits at padded - length. Empty text becomes all blanks, so there is
        // none (npos).
        EXPECT_EQ(got.find_first_not_of(' '), length ? padded - length : std::string::npos);
    }

    // Sixteen "alt   make  (right)" are 320 characters, 96 after the display
    // forms: padded. Sixteen "INS  key ..." stay 512 characters: not padded.
    KeyTables t = shipped();
    KeyDef def = stringDef({});
    // fill also sets slot 0, which stringTokenText does not read, so sixteen codes reach the text.
    def.Codes.fill(109);
    t.KeyTable[1] = def;
    EXPECT_EQ(describeKey(t, 1).tokenText.size(), 100u);
    EXPECT_EQ(describeKey(t, 1).plainText.size(), 96u);
    def.Codes.fill(117);
    t.KeyTable[1] = def;
    // At 512 characters, beyond 100, tokenText gets no padding and so equals plainText, and its
    // first character is the name's 'I' rather than a blank.
    EXPECT_EQ(describeKey(t, 1).tokenText, describeKey(t, 1).plainText);
    EXPECT_EQ(describeKey(t, 1).tokenText.size(), 512u);
    EXPECT_EQ(describeKey(t, 1).tokenText.front(), 'I');
}

// The Shift latch is reset on each call. Key 1 ends with Shift down, yet key 2 still shows
// unshifted names, and describing key 1 again gives the same text.
TEST(Descriptions, StartEveryStringWithShiftReleased)
{
    KeyTables t = shipped();
    t.KeyTable[1] = stringDef({55, 43}); // leaves Shift down
    t.KeyTable[2] = stringDef({43, 16});
    EXPECT_EQ(describeKey(t, 1).plainText, "ShiftL{ <A> ");
    EXPECT_EQ(describeKey(t, 2).plainText, "a 1 ");
    EXPECT_EQ(describeKey(t, 1).plainText, "ShiftL{ <A> ");
}

// describeLock always uses the single-key form from CodeIndex, even for a string definition. It
// names code 0 "NULL", where describeKey keeps a blank box. A negative code gives empty brackets,
// and attribute 31 gives empty parentheses.
TEST(Descriptions, OfLockPositions)
{
    using Box = Description::TokenBox;
    struct Case
    {
        KeyDef def;
        const char *plainText;
    };
    KeyDef asString = stringDef({55, 43});
    asString.CodeIndex = 60;
    const Case cases[] = {
        {singleDef(60, 0), "[b](Normal State)"},
        {singleDef(60, 2), "[B](Shift State)"},
        {singleDef(67, 2), "[|](Shift State)"},
        {singleDef(0, 0), "[NULL](Normal State)"}, // a lock always names its code
        {singleDef(-2, 0), "[](Normal State)"},
        {singleDef(60, 31), "[b]()"},
        {asString, "[b](Normal State)"}, // never a string
    };
    KeyTables t = shipped();
    for (const Case &c : cases) {
        t.LockTable[4] = c.def;
        EXPECT_EQ(describeLock(t, 4), (Description {c.plainText, Box::Hide, ""})) << c.plainText;
    }
}

// Out-of-range positions give a default Description. Position 0 is empty for both keys and locks,
// while 1 and 27 (keys) and 4 (locks) hold entries in the tests above.
TEST(Descriptions, OfPositionsOutsideTheGridAreEmpty)
{
    const KeyTables &t = shipped();
    for (int n : {0, -1, 79, 80, 1000})
        EXPECT_EQ(describeKey(t, n), Description {}) << n;
    for (int i : {0, 7, -1})
        EXPECT_EQ(describeLock(t, i), Description {}) << i;
}

// ClassifyWord matches the whole word against the two lists, folding ASCII letter case only. It
// does no trimming, so "F1 " is Other. "<1>" is Other, so not every bracketed character counts as
// shifted.
TEST(WordClasses, FollowTheTwoListsIgnoringLetterCase)
{
    struct Case
    {
        const char *word;
        WordClass cls;
    };
    using W = WordClass;
    const Case cases[] = {
        {"<A>", W::ShiftedChar},
        {"<a>", W::ShiftedChar},
        {"<\">", W::ShiftedChar},
        {"<<>", W::ShiftedChar},
        {"<>>", W::ShiftedChar},
        {"<~>", W::ShiftedChar},
        {"<?>", W::ShiftedChar},
        {"<|>", W::ShiftedChar},
        {"}", W::KeyName},
        {"ShiftL{", W::KeyName},
        {"shiftl{", W::KeyName},
        {"AltR{", W::KeyName},
        {"f1", W::KeyName},
        {"F12", W::KeyName},
        {"PAUSE", W::KeyName},
        {"pad", W::KeyName},
        {"pad7", W::KeyName},
        {"PAD/", W::KeyName},
        {"padEnter", W::KeyName},
        {"PAGEDOWN", W::KeyName},
        {"pageup", W::KeyName},
        {"W95F", W::KeyName},
        {"Back", W::KeyName},
        // other words
        {"", W::Other},
        {"b", W::Other},
        {"7", W::Other},
        {"F1F2", W::Other},
        {"F13", W::Other},
        {"<", W::Other},
        {"<A", W::Other},
        {"<1>", W::Other},
        {"<AB>", W::Other},
        {"{", W::Other},
        {"ShiftL", W::Other},
        {"Pause1", W::Other},
        {"Shift(L)", W::Other},
        {"PAGEDOWNX", W::Other},
        {"pad Enter", W::Other},
        {"Pad /", W::Other},
        {"F1 ", W::Other},
        {" F1", W::Other},
        // only ASCII letters fold: Latin-1 "<\xe4>" is not "<A>"
        {"<\xe4>", W::Other},
        {"<\xc4>", W::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassifyWord(c.word), c.cls) << '"' << c.word << '"';
}

TEST(WordClasses, ListsHoldTheirEntriesOnce)
{
    // Every entry, in any letter case, classifies as its own list.
    const std::pair<std::string_view, WordClass> lists[]
        = {{ShiftedCharWords, WordClass::ShiftedChar}, {KeyNameWords, WordClass::KeyName}};
    // The expected number of entries in each list, in the same order as lists.
    const std::size_t counts[] = {47, 60};
    for (std::size_t l = 0; l < 2; ++l) {
        const auto [list, cls] = lists[l];
        ASSERT_EQ(list.front(), ' ');
        ASSERT_EQ(list.back(), ' ');
        std::size_t count = 0;
        // Each list starts and ends with a blank, with single blanks between entries (an empty
        // entry fails). Each pass takes the text up to the next blank, and the trailing blank
        // moves start to size, which ends the loop.
        for (std::size_t start = 1; start < list.size();) {
            const std::size_t end = list.find(' ', start);
            std::string entry(list.substr(start, end - start));
            ASSERT_FALSE(entry.empty());
            EXPECT_EQ(ClassifyWord(entry), cls) << entry;
            for (char &c : entry)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(ClassifyWord(entry), cls) << entry;
            ++count;
            start = end + 1;
        }
        EXPECT_EQ(count, counts[l]);
    }
}

} // namespace
} // namespace vextrel
