/*
 * Stubs without state: callers need no platform check, and zero means nothing was ended.
 */
#include "tests/support/started_processes.h"

namespace lirobox::testing {

void EndStartedProcessesAfterEachTest() {}
int EndStartedProcesses() { return 0; }

}  // namespace lirobox::testing
