#pragma once

namespace vextrel {

class Cancellation;
class KeyboardLink;
class UserDialogs;

// Makes a link fit to be driven from the windows, the one way the program and
// its harnesses do it:
// - its paced waits run the event loop (makeEventLoopWait), so the windows
//   keep working while bytes go out;
// - with cancel, the link obeys it between command sequences and an
//   application found quitting during a wait is a request on it;
// - the single key and key-lock commands show the bytes they are about to
//   send in a message box over the active window, through dialogs, before
//   anything goes out.
// The link and the dialogs must outlive every command the link runs.
void connectLinkToWindows(KeyboardLink &link, UserDialogs &dialogs, Cancellation *cancel = nullptr);

} // namespace vextrel
