#pragma once
// Runs a program with arguments and collects its exit status and what it
// wrote to standard output and standard error (through files, so a large
// output cannot block it).
#include <string>
#include <vector>

namespace lirobox::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when the program could not be started or did not exit
  std::string out;
  std::string err;
};

// `scratch` is a folder for the two capture files. The program, the
// arguments and `scratch` are paths and texts in the library's form (UTF-8 on
// Windows, where the program gets them as its Unicode command line).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch);

}  // namespace lirobox::testing
