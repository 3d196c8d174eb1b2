#pragma once
// The list files of the benchmark: one path a line, '#' lines and empty
// lines skipped, a CR before the line feed dropped (as liroinfo reads them).
#include <fstream>
#include <string>
#include <vector>

// Calls `each(path)` for every path of the list in turn, holding one line
// at a time (a program that keeps every path would add its own memory to
// what it measures).
template <class Each>
void ForEachListed(const char* path, Each each) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    each(line);
  }
}

inline std::vector<std::string> ReadList(const char* path) {
  std::vector<std::string> paths;
  ForEachListed(path, [&](const std::string& p) { paths.push_back(p); });
  return paths;
}
