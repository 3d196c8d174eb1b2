#pragma once
// This process's environment variables.
#include <cstdint>
#include <optional>
#include <string>

namespace lirobox {

// The value of an environment variable, however long; std::nullopt when it
// is not set. A variable set to nothing gives an empty text.
std::optional<std::string> EnvironmentValue(const char* name);

// This process's number (its id while it runs).
uint32_t ProcessNumber();

}  // namespace lirobox
