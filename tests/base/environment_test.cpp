/*
 * Checks that reading an environment variable tells an unset one (nullopt) from an empty one, and
 * gives set values back unchanged, with blanks, equals signs and 5000 characters.
 */
#include "base/environment.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace lirobox {
namespace {

// Sets (or, with nullptr, removes) a variable of this process.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  // Windows takes a null value as the order to delete the variable, so no branch is needed here.
  SetEnvironmentVariableA(name, value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

TEST(EnvironmentValue, UnsetEmptyAndSetVariables) {
  const std::string long_value(5000, 'x');  // longer than any path buffer
  struct Case {
    const char* name;
    const char* value;  // nullptr: not set
    std::optional<std::string> expected;
  } cases[] = {
      {"NotSet", nullptr, std::nullopt},
      {"SetToNothing", "", std::string()},
      {"Set", "C:\\TC", std::string("C:\\TC")},
      {"PathWithBlanks", "C:\\Program Files\\Winamp\\", std::string("C:\\Program Files\\Winamp\\")},
      {"BlanksAndEquals", " a = b ", std::string(" a = b ")},
      {"Long", long_value.c_str(), long_value},
  };
  const char* const variable = "LIROBOX_ENVIRONMENT_TEST";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One variable serves all cases; the first removes it, so a value inherited by the process
    // cannot spoil that case.
    SetVariable(variable, c.value);
    EXPECT_EQ(EnvironmentValue(variable), c.expected);
  }
  // The last case leaves 5000 characters behind, which later tests in this process should not see.
  SetVariable(variable, nullptr);
}

}  // namespace
}  // namespace lirobox
