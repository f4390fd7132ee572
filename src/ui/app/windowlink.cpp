/*
 * Wires a keyboard link to the GUI. It passes on the cancellation when one is given and sets waits
 * that keep events flowing and request a stop when the application quits. It shows confirmations
 * in a message box over the active window.
 */
#include "ui/app/windowlink.h"

#include "link/keyboardlink.h"
#include "ui/app/eventloopwait.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/widgets/userdialogs.h"

#include <QApplication>

#include <string>

namespace vextrel {

void connectLinkToWindows(KeyboardLink &link, UserDialogs &dialogs, Cancellation *cancel)
{
    if (cancel)
        link.setCancellation(cancel);
    link.setWaitStrategy(makeEventLoopWait(cancel));
    link.setConfirmCallback([&dialogs](const std::string &message) {
        dialogs.message(QApplication::activeWindow(), programTitle(), messageBoxText(message));
    });
}

} // namespace vextrel
