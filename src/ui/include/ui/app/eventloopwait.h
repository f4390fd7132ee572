#pragma once

#include "link/keyboardlink.h"

namespace vextrel {

class Cancellation;

// The GUI's way of passing a paced wait: a local event loop runs until a
// precise single-shot timer fires, so windows repaint, timers tick and input
// arrives while the keyboard is being programmed, and no core is burnt.
// Waits at least ms milliseconds; a wait of 0 (or less) still processes the
// pending events once.
//
// It never returns early. Once the application is quitting, every event loop
// ends at once; the rest of the interval is then slept without processing
// events, because the pacing is owed to the keyboard, not to the windows.
// Returns true when it found the application quitting.
bool eventLoopWait(int ms);

// eventLoopWait as a strategy for KeyboardLink::setWaitStrategy. With cancel,
// an application found quitting is a request to stop (once, however many
// waits notice it): the command under way finishes its sequence with its
// pacing and sends nothing after it.
WaitStrategy makeEventLoopWait(Cancellation *cancel = nullptr);

} // namespace vextrel
