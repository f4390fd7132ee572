#pragma once

class QWidget;

namespace vextrel {

// Places a window in the middle of the screen it is on (the primary screen
// when it has none yet), leaving out the task bar and panels.
void CenterForm(QWidget *window);

} // namespace vextrel
