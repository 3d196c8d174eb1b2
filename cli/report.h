#pragma once
// How liroinfo writes what it found: the readable report, the JSON line and
// the --length line. No I/O here; main writes the strings.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/analysis.h"

namespace lirobox {

// A JSON string literal, quotes included, in which every byte stands for the
// code point of the same value (0xE9 is U+00E9), so the exact bytes survive.
// The result is ASCII: bytes below 0x20 and from 0x7F up are written \u00XX,
// a quote and a backslash are escaped.
std::string JsonString(std::string_view bytes);

// A JSON number with at least six decimals: the shortest text that reads
// back as the same double, padded with zeros. "null" for NaN and infinities.
std::string JsonNumber(double value);

// Single-byte ANSI text for the readable report: converted through the code
// page to UTF-8, with control characters (C0, DEL and C1) written \xNN so
// that a zero byte or a line feed inside a tag cannot break the layout.
std::string DisplayText(std::string_view ansi);

// A path for the readable report and the messages: natively the bytes as
// they are (the file system's own encoding); on Windows the ANSI path
// converted to UTF-8 like a tag text.
std::string DisplayPath(const std::string& path);

// One JSON object and a line feed; keys in a fixed order (see report.cpp).
std::string FormatJson(const FileResult& result);
// The readable report of one file, ending in an empty line.
std::string FormatReport(const FileResult& result);
// Whole seconds, a tab, the path, a line feed.
std::string FormatLength(const FileResult& result);
// What standard output gets for one file in the given mode: the readable
// report is left out for a file that could not be read at all (the message
// on standard error says why); JSON and --length write a line for every file,
// so the output lines match the input paths one to one.
std::string FormatResult(const FileResult& result, OutputMode mode);

// One file done: what goes to standard output, the message for standard
// error (empty when the file loaded) and whether it loaded.
struct Outcome {
  std::string output;
  std::string message;
  bool loaded = false;
};

// Analyses and formats one file. Never throws: running out of memory on one
// file becomes that file's message.
Outcome ProcessFile(const std::string& path, OutputMode mode);

}  // namespace lirobox
