#pragma once
// The files of the no-loss property and mutagen's reading of them: every
// text field (title, artist, album, year, track, genre, comment, composer,
// copyright, encoded by, language, which the editor shows as "Orig. Artist",
// URL) in one text encoding, for every encoding (0; 1 with the mark FF FE,
// with FE FF, without a mark; 2 without a mark; 3), tag version (2.2, 2.3,
// 2.4) and text (ASCII, Latin-1, Cyrillic, CJK, U+00FF), audio and an ID3v1
// block after the tag. ExpectEveryTextKept saves each file in a given way and
// expects mutagen to read every frame of the ID3v2 tag as before; only the
// encoding (and the version, now 2.3) may change. Native only (mutagen).
//
// What the tag can hold, and so what the files keep to: texts without
// leading or trailing blanks (the fields are trimmed), well within 500 bytes
// of frame content (the reader reads no more); a comment in English ("eng")
// with an empty description and a URL with an empty description (what Save
// writes); a track number without a count; a genre without "(n)"; the year
// of an ID3v2.4 tag in "TDRC" as four digits (Save writes it as "TYER"; the
// reading shows both as "TYER"). Encoding 0 holds only the texts whose
// Windows-1252 bytes (how the reader takes them) are their ISO-8859-1 bytes
// (how mutagen takes them). Encoding 2 with a mark is left out: the reader
// skips the mark, where mutagen keeps it as a character (U+FEFF).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "tests/support/bytes.h"
#include "tests/support/id3v2_encodings.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox::testing {
namespace resave {

// For each file given, "#<file>" and one line per frame, "ID=field|field",
// sorted; the encoding is left out and "TDRC" is shown as "TYER".
inline constexpr char kDumpScript[] = R"(
import sys
from mutagen.id3 import ID3
sys.stdout.reconfigure(encoding='utf-8')
for path in sys.argv[1:]:
    tag = ID3(path, translate=False, load_v1=False)
    lines = []
    for frame in tag.values():
        fields = []
        for name, value in vars(frame).items():
            if name == 'encoding' or name.startswith('_'):
                continue
            if isinstance(value, list):
                value = '/'.join(str(v) for v in value)
            fields.append(str(value))
        frame_id = 'TYER' if frame.FrameID == 'TDRC' else frame.FrameID
        lines.append(frame_id + '=' + '|'.join(fields))
    print('#' + path)
    print('\n'.join(sorted(lines)))
)";

// The frame lines of each file, by file.
inline std::map<std::string, std::vector<std::string>> DumpAll(
    const std::string& python, const std::string& script, const std::vector<std::string>& paths) {
  std::string command = python + " " + ShellQuote(script);
  for (const std::string& p : paths) command += " " + ShellQuote(p);
  std::string out;
  std::map<std::string, std::vector<std::string>> dumps;
  if (!RunCapture(command + " 2>&1", out)) {
    ADD_FAILURE() << "mutagen failed:\n" << out;
    return dumps;
  }
  std::istringstream in(out);
  std::vector<std::string>* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('#', 0) == 0) {
      current = &dumps[line.substr(1)];
    } else if (current != nullptr) {
      current->push_back(line);
    }
  }
  return dumps;
}

struct Text {
  const char* name;
  std::u16string units;
  bool latin1;  // the same bytes in ISO-8859-1 and Windows-1252
};

inline const Text kTexts[] = {
    {"Ascii", u"Hello world", true},
    {"Latin1", u"Caf\u00E9 cr\u00E8me \u00C0", true},
    {"Cyrillic", u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", false},
    {"Cjk", u"\u6F22\u5B57\u304B\u306A", false},
    {"YDiaeresis", u"\u00FF", true},
};

// One string in the encoding, without its terminator.
inline Bytes Encode(std::u16string_view text, const TextEncoding& e) {
  Bytes b;
  switch (e.byte) {
    case 0:
      for (char16_t u : text) b.u8(u);  // Latin-1 text only
      break;
    case 3:
      b.ascii(WideToUtf8(text));
      break;
    default:
      b.append(EncodeUtf16(text, e));
  }
  return b;
}

inline Bytes Terminator(const TextEncoding& e) {
  return e.byte == 1 || e.byte == 2 ? Bytes().u8({0, 0}) : Bytes().u8(0);
}

// The ids of a frame in ID3v2.3/2.4 and in ID3v2.2.
struct FrameIds {
  const char* v3;
  const char* v2;
};

// The tag: every field in encoding `e`, then padding.
inline std::string TagOf(unsigned major, const TextEncoding& e, std::u16string_view text) {
  auto frame = [&](const FrameIds& ids, const Bytes& content) {
    if (major == 2) return Bytes().frame2(ids.v2, content);
    if (major == 4) return Bytes().frame4(ids.v3, content);
    return Bytes().frame(ids.v3, content);
  };
  auto text_frame = [&](const FrameIds& ids, std::u16string_view value) {
    return frame(ids, Bytes().u8(e.byte).append(Encode(value, e)));
  };
  Bytes frames;
  for (const FrameIds& ids : {FrameIds{"TIT2", "TT2"}, FrameIds{"TPE1", "TP1"},
                              FrameIds{"TALB", "TAL"}, FrameIds{"TCON", "TCO"},
                              FrameIds{"TCOM", "TCM"}, FrameIds{"TCOP", "TCR"},
                              FrameIds{"TENC", "TEN"}, FrameIds{"TLAN", "TLA"}}) {
    frames.append(text_frame(ids, text));
  }
  frames.append(text_frame({"TRCK", "TRK"}, u"7"));
  if (major == 4) {
    frames.append(text_frame({"TDRC", "TOR"}, u"2004"));
  } else {
    frames.append(text_frame({"TYER", "TYE"}, text));
  }
  frames.append(frame({"COMM", "COM"}, Bytes()
                                           .u8(e.byte)
                                           .ascii("eng")
                                           .append(Encode(u"", e))
                                           .append(Terminator(e))
                                           .append(Encode(text, e))));
  frames.append(frame({"WXXX", "WXX"}, Bytes()
                                           .u8(e.byte)
                                           .append(Encode(u"", e))
                                           .append(Terminator(e))
                                           .ascii("http://example.com/caf\xE9")));
  return Bytes()
      .id3v2Header(major, 0, 0, static_cast<uint32_t>(frames.size() + 100))
      .append(frames)
      .zeros(100)
      .str();
}

// Some MPEG audio bytes and an ID3v1 block.
inline std::string AudioAndId3v1() {
  Bytes b;
  for (int i = 0; i < 4; ++i) b.u8({0xFF, 0xFB, 0x90, 0x64}).fill(413, 0x55);
  b.ascii("TAG").field("v1 title \xE9", 30).field("v1 artist", 30).zeros(64).u8(17);
  return b.str();
}

// Writes every file into `dir`, calls `resave` on each, and expects mutagen
// to read every frame of each ID3v2 tag as it read it before. The paths, for
// the caller's own checks.
inline std::vector<std::string> ExpectEveryTextKept(
    const std::string& python, const TempDir& dir,
    const std::function<void(const std::string& path)>& resave) {
  const std::string script = dir.File("dump.py");
  WriteAll(script, kDumpScript);
  std::vector<std::string> paths;
  std::map<std::string, std::string> titles;  // the title line mutagen reads
  for (unsigned major : {2u, 3u, 4u}) {
    for (const TextEncoding& e : kTextEncodings) {
      if (e.byte == 2 && e.mark != Mark::None) continue;
      for (const Text& text : kTexts) {
        if (e.byte == 0 && !text.latin1) continue;
        const std::string p = dir.File("v2" + std::to_string(major) + "_" + e.name + "_" +
                                       text.name + ".mp3");
        WriteAll(p, TagOf(major, e, text.units) + AudioAndId3v1());
        paths.push_back(p);
        titles[p] = "TIT2=" + WideToUtf8(text.units);
      }
    }
  }
  // 3 versions x (3 texts in encoding 0 + 5 texts in each of 5 others).
  EXPECT_EQ(paths.size(), 3u * (3 + 5 * 5));

  const auto before = DumpAll(python, script, paths);
  for (const std::string& p : paths) resave(p);
  const auto after = DumpAll(python, script, paths);

  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    if (before.count(p) == 0) {
      ADD_FAILURE() << "mutagen did not read the file before the save";
      continue;
    }
    const std::vector<std::string>& lines = before.at(p);
    // Twelve frames, read as they were written.
    EXPECT_EQ(lines.size(), 12u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), titles[p]), lines.end());
    EXPECT_EQ(after.count(p) ? after.at(p) : std::vector<std::string>{}, lines);
  }
  return paths;
}

}  // namespace resave
}  // namespace lirobox::testing
