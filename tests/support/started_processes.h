#pragma once
// Every process a test starts ends with the test. Under Windows the test
// program puts itself into a job object that ends its processes when the
// job's last handle closes (so also when the test program dies), and after
// each test it ends and waits for whatever that test left running: a
// player, a file manager, the programs they started in turn. A process left
// behind would keep the test's output open and hang the test driver.
//
// Natively the code that starts a process waits for it (the program runner,
// the kill test, popen), so nothing is needed there.

namespace lirobox::testing {

// Called once by the test main, before the tests run.
void EndStartedProcessesAfterEachTest();

// Ends every process this test program started, directly or not, and
// waits for them; the number ended.
int EndStartedProcesses();

}  // namespace lirobox::testing
