#pragma once

namespace vextrel::test {

// Processor time (user and system) this process has used, in seconds.
double cpuSeconds();

} // namespace vextrel::test
