// The main of every test program: GoogleTest, with every process a test
// starts ended when the test ends.
#include <gtest/gtest.h>

#include "tests/support/started_processes.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  lirobox::testing::EndStartedProcessesAfterEachTest();
  const int result = RUN_ALL_TESTS();
  lirobox::testing::EndStartedProcesses();
  return result;
}
