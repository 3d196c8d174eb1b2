#pragma once
// The list files of the benchmark: one path a line, '#' lines and empty
// lines skipped, a CR before the line feed dropped (as liroinfo reads them).
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> ReadList(const char* path) {
  std::vector<std::string> paths;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    paths.push_back(line);
  }
  return paths;
}
