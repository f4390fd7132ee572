#include "core/captions.h"

#include <algorithm>

namespace vextrel {

const std::array<const char *, CaptionCount> &builtinKeyCaptions()
{
    // Index i is the on-screen key for code index i. Blanks inside the keypad
    // captions are deliberate: they lay the two words out on the key.
    static const std::array<const char *, CaptionCount> captions = {
        "NULL", // 0
        "ESC",
        "F1",
        "F2",
        "F3",
        "F4",
        "F5",
        "F6",
        "F7",
        "F8",
        "F9",
        "F10",
        "F11",
        "F12",
        "Scroll",
        "`(~)",
        "1(!)",
        "2(@)",
        "3(#)",
        "4($)",
        "5(%)",
        "6(^)",
        "7(&&)",
        "8(*)",
        "9(()",
        "0())",
        "-(_)",
        "=(+)",
        "Back space",
        "Tab",
        "q(Q)",
        "w(W)",
        "e(E)",
        "r(R)",
        "t(T)",
        "y(Y)",
        "u(U)",
        "i(I)",
        "o(O)",
        "p(P)",
        "[({)",
        "](})",
        "Caps",
        "a(A)",
        "s(S)",
        "d(D)",
        "f(F)",
        "g(G)",
        "h(H)",
        "j(J)",
        "k(K)",
        "l(L)",
        ";(:)",
        "'(\")",
        "Enter",
        "Shift(L)",
        "z(Z)",
        "x(X)",
        "c(C)",
        "v(V)",
        "b(B)",
        "n(N)",
        "m(M)",
        ",(<)",
        ".(>)",
        "/(?)",
        "Shift(R)",
        "\\(|)",
        "Ctrl(L)",
        "Alt(L)",
        "Space",
        "Num",
        "*",
        "-",
        "7   Home",
        "  8     Up",
        "9 PgUp",
        "4     Left",
        "5",
        "6   Right",
        "+",
        " 1     End",
        "2   Down",
        "3 PgDn",
        "0   Ins",
        ".   Del",
        "Alt(R)",
        "Ctrl(R)",
        "Enter",
        "Insert",
        "Home",
        "Page Up",
        "Delete",
        "End",
        "Page Down",
        "UP",
        "LEFT",
        "DOWN",
        "RIGHT",
        "Win95(L)",
        "Win95(R)",
        "Win95 Function",
        "/",
        "Print Screen",
        "Pause",
        "break code F0",
        "shift break",
        "ctrl  break",
        "alt   break (left)",
        "alt   make  (right)",
        "alt   break (right)",
        "'/'",
        "PrtSc",
        "Pause",
        "END  key   ( not numeric part )",
        "LEFT key   ( not numeric part )",
        "HOME key   ( not numeric part )",
        "INS  key   ( not numeric part )",
        "DELETE key ( not numeric part )",
        "DOWN key   ( not numeric part )",
        "RIGHT key  ( not numeric part )",
        "UP key     ( not numeric part )",
        "PAGE DOWN key ( not numeric part )",
        "PAGE UP key   ( not numeric part )", // 123
    };
    return captions;
}

std::string shiftedName(const KeyTables &tables, const std::string &name)
{
    // An empty name would "occur" at the first position and come out as "~".
    if (name.empty())
        return name;
    const auto at = tables.UnshiftedChars.find(name);
    if (at == std::string::npos || at >= tables.ShiftedChars.size())
        return name;
    return std::string(1, tables.ShiftedChars[at]);
}

namespace {

std::string nameInState(const KeyTables &tables, const KeyDef &def, bool stringCaption)
{
    std::string caption = entryAt(tables.MakeCodeTable, def.CodeIndex);
    if (stringCaption && def.IsString)
        caption = "String";
    if (def.AttrIndex == AttrShift)
        caption = shiftedName(tables, caption);
    // A lone "&" would be taken as a mnemonic marker on a button.
    if (caption == "&")
        caption = "&&";
    return caption;
}

} // namespace

std::string keyButtonCaption(const KeyTables &tables, int n)
{
    if (n < 1 || n > KeyCount)
        return {};
    std::string caption = nameInState(tables, tables.KeyTable[static_cast<std::size_t>(n)], true);
    // "1(End)" shows "1" over "(End)".
    // In place rather than as substr() + '\r' + substr(): GCC 12 takes the
    // concatenation for an overlapping copy in the hardened release build
    // (a -Wrestrict false positive).
    if (caption.find('(') == 1) {
        caption.insert(1, 1, '\r');
        caption.resize(std::min<std::size_t>(caption.size(), 15));
    }
    // "Enter(pad)" shows "Enter" over "(pad)".
    if (caption.find("r(") == 4)
        caption = caption.substr(0, 5) + '\r' + caption.substr(5, 13);
    return caption;
}

std::string lockButtonCaption(const KeyTables &tables, int i)
{
    if (i < 1 || i > LockCount)
        return {};
    return nameInState(tables, tables.LockTable[static_cast<std::size_t>(i)], false);
}

std::string lockEditorCaption(const KeyTables &tables, int i)
{
    if (i < 1 || i > LockCount)
        return {};
    std::string caption = nameInState(tables, tables.LockTable[static_cast<std::size_t>(i)], true);
    // "Enter(pad)" shows "Enter" over "(pad)"; "1(End)" stays on one line.
    if (caption.find("r(") == 4)
        caption = caption.substr(0, 5) + '\r' + caption.substr(5, 13);
    return caption;
}

std::string labelShown(const std::string &text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                ++i;
            else
                continue; // a mnemonic marker is not shown
        }
        shown += text[i];
    }
    return shown;
}

} // namespace vextrel
