#pragma once

#include "link/keyboardlink.h"

namespace vextrel {

// The GUI's way of passing a paced wait: a local event loop runs until a
// precise single-shot timer fires, so windows repaint, timers tick and input
// arrives while the keyboard is being programmed, and no core is burnt.
// Waits at least ms milliseconds; a wait of 0 (or less) still processes the
// pending events once. Ends early only when the application is quitting.
void eventLoopWait(int ms);

// eventLoopWait as a strategy for KeyboardLink::setWaitStrategy.
WaitStrategy makeEventLoopWait();

} // namespace vextrel
