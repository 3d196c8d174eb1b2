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
// A JSON string literal of UTF-8 text: the characters as they are, control
// characters (C0, DEL and C1) written \u00XX, a quote and a backslash
// escaped. Each maximal part of an ill-formed sequence becomes U+FFFD, so
// the result is always well-formed UTF-8.
std::string JsonUtf8String(std::string_view utf8);

// A JSON number with at least six decimals: the shortest text that reads
// back as the same double, padded with zeros. "null" for NaN and infinities.
std::string JsonNumber(double value);

// Single-byte ANSI text for the readable report: converted through the code
// page to UTF-8, with control characters (C0, DEL and C1) written \xNN so
// that a zero byte or a line feed inside a tag cannot break the layout.
std::string DisplayText(std::string_view ansi);
// The same for UTF-8 text (ill-formed parts become U+FFFD).
std::string DisplayUtf8(std::string_view utf8);

// A path for the readable report and the messages: natively the bytes as
// they are (the file system's own encoding); on Windows the UTF-8 path with
// control characters written as in DisplayText.
std::string DisplayPath(const std::string& path);

// One JSON object and a line feed; keys in a fixed order (see report.cpp).
// The texts in the given form; the path in the form it was given in
// (natively the bytes, on Windows UTF-8, or with TextForm::Ansi the ANSI path).
std::string FormatJson(const FileResult& result, TextForm texts);
// The readable report of one file, ending in an empty line. The ID3v2 texts
// are the UTF-8 ones, or with TextForm::Ansi the ANSI fields through the code
// page; all other texts are single-byte ones through the code page.
std::string FormatReport(const FileResult& result, TextForm texts);
// Whole seconds, a tab, the path (in the form FormatJson writes it), a line
// feed.
std::string FormatLength(const FileResult& result, TextForm texts);
// What standard output gets for one file in the given mode: the readable
// report is left out for a file that could not be read at all (the message
// on standard error says why); JSON and --length write a line for every file,
// so the output lines match the input paths one to one.
std::string FormatResult(const FileResult& result, OutputMode mode, TextForm texts);

// One file done: what goes to standard output, the message for standard
// error (empty when the file loaded) and whether it loaded.
struct Outcome {
  std::string output;
  std::string message;
  bool loaded = false;
};

// Analyses and formats one file. Never throws: running out of memory on one
// file becomes that file's message.
// With `exact` the report and JSON add the exact length (see FileResult).
Outcome ProcessFile(const std::string& path, OutputMode mode, TextForm texts, bool exact = false);

}  // namespace lirobox
