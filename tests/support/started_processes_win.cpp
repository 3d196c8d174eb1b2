#include "tests/support/started_processes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lirobox::testing {
namespace {

// The job of this test program and every process started from it; closed
// only by the system when the program ends, which ends the rest.
HANDLE g_job = nullptr;

std::vector<DWORD> ProcessesInJob() {
  // Room for many ids; the list says how many there are.
  std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 1024 * sizeof(ULONG_PTR));
  auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
  if (!QueryInformationJobObject(g_job, JobObjectBasicProcessIdList, list,
                                 static_cast<DWORD>(buffer.size()), nullptr)) {
    return {};
  }
  std::vector<DWORD> ids;
  for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
    ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
  }
  return ids;
}

std::string ImageName(HANDLE process) {
  char name[MAX_PATH * 2] = {};
  DWORD size = sizeof(name);
  if (!QueryFullProcessImageNameA(process, 0, name, &size)) return "?";
  std::string path(name, size);
  return path.substr(path.find_last_of("\\/") + 1);
}

class EndAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const int ended = EndStartedProcesses();
    if (ended > 0) {
      std::printf("[ cleanup  ] %s.%s left %d process(es) running; ended\n", test.test_suite_name(),
                  test.name(), ended);
      std::fflush(stdout);
    }
  }
};

}  // namespace

void EndStartedProcessesAfterEachTest() {
  g_job = CreateJobObjectW(nullptr, nullptr);
  if (g_job == nullptr) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(g_job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !AssignProcessToJobObject(g_job, GetCurrentProcess())) {
    std::fprintf(stderr, "note: no job object for started processes (error %lu)\n", GetLastError());
    CloseHandle(g_job);
    g_job = nullptr;
    return;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndAfterEachTest);
}

int EndStartedProcesses() {
  if (g_job == nullptr) return 0;
  int ended = 0;
  // A process may start another while it is being ended: look again until
  // none is left, a bounded number of times.
  for (int round = 0; round < 5; ++round) {
    std::vector<HANDLE> ending;
    for (DWORD id : ProcessesInJob()) {
      if (id == GetCurrentProcessId()) continue;
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                   FALSE, id);
      if (process == nullptr) continue;
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        std::printf("[ cleanup  ] ending %s (process %lu)\n", ImageName(process).c_str(), id);
        TerminateProcess(process, 99);
        ++ended;
      }
      ending.push_back(process);
    }
    if (ending.empty()) break;
    for (HANDLE process : ending) {
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
  }
  return ended;
}

}  // namespace lirobox::testing
