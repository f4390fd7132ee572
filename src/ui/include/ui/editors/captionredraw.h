#pragma once

#include <functional>

class QAbstractButton;

namespace vextrel {

struct KeyTables;

// The host's button for a position (1..78 keys, 1..6 key-lock positions);
// null where it has none.
using PositionButton = std::function<QAbstractButton *(int position)>;

// What the host does when a key editor has closed: every key button captioned
// from KeyTable as keyButtonCaption says ("String" for a string key). The
// tooltips and the key-lock buttons are left as they are.
void redrawKeyCaptions(const KeyTables &tables, const PositionButton &keyButton);

// What the host does when the key lock editor has closed: every key-lock
// button captioned from LockTable as lockEditorCaption says. The key buttons
// are left as they are.
void redrawLockCaptions(const KeyTables &tables, const PositionButton &lockButton);

} // namespace vextrel
