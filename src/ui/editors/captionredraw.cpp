/*
 * Writes the current caption from the tables onto each key button (1 to KeyCount) and each lock
 * button (1 to LockCount). It asks the given callback for the button at each position and skips
 * any position for which the callback returns null.
 */
#include "ui/editors/captionredraw.h"

#include "core/captions.h"
#include "core/tables.h"
#include "ui/common/textconversion.h"

#include <QAbstractButton>

namespace vextrel {

void redrawKeyCaptions(const KeyTables &tables, const PositionButton &keyButton)
{
    for (int n = 1; n <= KeyCount; ++n) {
        if (QAbstractButton *button = keyButton(n))
            button->setText(buttonCaptionText(keyButtonCaption(tables, n)));
    }
}

void redrawLockCaptions(const KeyTables &tables, const PositionButton &lockButton)
{
    for (int i = 1; i <= LockCount; ++i) {
        if (QAbstractButton *button = lockButton(i))
            button->setText(buttonCaptionText(lockEditorCaption(tables, i)));
    }
}

} // namespace vextrel
