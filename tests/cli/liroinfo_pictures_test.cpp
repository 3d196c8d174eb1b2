// The pictures of an ID3v2 tag through the built liroinfo: the "pictures"
// array of --json and --extract-picture, against tags that mutagen and eyeD3
// wrote (what mutagen reads back is the oracle: type, MIME type,
// description and the picture's bytes, in file order) and against ID3v2.2
// "PIC" frames and an unsynchronised tag built byte by byte. Natively only:
// the oracles are Unix programs, and the tests skip when one is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "metadata/id3v2_pictures.h"
#include "tests/cli/json_reader.h"
#include "tests/cli/mp3_fixture.h"
#include "tests/cli/run_program.h"
#include "tests/support/interop.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::Bytes;
using testing::HaveTool;
using testing::JsonReader;
using testing::JsonValue;
using testing::ProgramResult;
using testing::PythonWithModule;
using testing::ReadAll;
using testing::RunCapture;
using testing::RunShell;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteAll;

// One picture as a tagger wrote it or an oracle read it.
struct Picture {
  int type = 0;
  std::string mime;
  std::string description;  // UTF-8
  std::string data;
};

std::ostream& operator<<(std::ostream& os, const Picture& p) {
  return os << "{type " << p.type << ", " << p.mime << ", \"" << p.description << "\", "
            << p.data.size() << " bytes}";
}

// What mutagen reads: one line per picture frame in file order, "type TAB
// mime TAB description as UTF-8 in hexadecimal", the bytes into pic<N>.bin
// in the folder argv[2]. A "PIC" frame's image format is given as the MIME
// type liroinfo names it ("JPG" image/jpeg, "PNG" image/png, else "image/"
// and the format in lower case).
constexpr char kReadScript[] = R"(
import sys, os
from mutagen.id3 import ID3
tag = ID3(sys.argv[1], translate=False)
n = 0
for frame in tag.values():
    if frame.FrameID not in ('APIC', 'PIC'):
        continue
    mime = frame.mime
    if frame.FrameID == 'PIC' or tag.version[1] == 2:  # mutagen loads "PIC" as APIC
        mime = {'JPG': 'image/jpeg', 'PNG': 'image/png'}.get(mime, 'image/' + mime.lower())
    with open(os.path.join(sys.argv[2], 'pic%d.bin' % n), 'wb') as f:
        f.write(frame.data)
    print('%d\t%s\t%s' % (int(frame.type), mime, frame.desc.encode('utf-8').hex()))
    n += 1
)";

// Writes the pictures with mutagen: argv[1] the file, argv[2] the ID3v2
// version (3 or 4), then per picture: type, MIME type, description as
// UTF-8 in hexadecimal, text encoding, the file of its bytes.
constexpr char kWriteScript[] = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2
tag = ID3()
tag.add(TIT2(encoding=3, text='With pictures'))
args = sys.argv[3:]
for i in range(0, len(args), 5):
    with open(args[i + 4], 'rb') as f:
        data = f.read()
    tag.add(APIC(encoding=int(args[i + 3]), mime=args[i + 1], type=int(args[i]),
                 desc=bytes.fromhex(args[i + 2]).decode('utf-8'), data=data))
tag.save(sys.argv[1], v2_version=int(sys.argv[2]))
)";

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// A JPEG of `size` bytes: its start marker, a body that holds zero bytes and
// FF bytes (so a frame walk that stops at either, or an unsynchronisation
// that is undone wrongly, shows), its end marker.
std::string Jpeg(size_t size, unsigned seed) {
  std::string out = "\xFF\xD8\xFF\xE0";
  for (size_t i = 0; out.size() + 2 < size; ++i) {
    out += static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  }
  return out + "\xFF\xD9";
}

// A PNG-looking picture of `size` bytes, ending in its IEND chunk.
std::string Png(size_t size) {
  std::string out("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
  const std::string end("\x00\x00\x00\x00IEND\xAE\x42\x60\x82", 12);
  for (size_t i = 0; out.size() + end.size() < size; ++i) out += static_cast<char>(i * 7);
  return out + end;
}

// "日本語のジャケット" (Japanese: "the Japanese sleeve").
const std::string kJapanese =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x82\xB8\xE3\x83\xA3\xE3\x82\xB1"
    "\xE3\x83\x83\xE3\x83\x88";

class LiroinfoPictures : public ::testing::Test {
 protected:
  ProgramResult Run(const std::vector<std::string>& args) {
    return testing::RunProgram(LIROINFO_PATH, args, scratch_.Path().string());
  }

  // A file of MPEG frames without a tag.
  std::string Audio(const std::string& name) {
    std::string path = dir_.File(name);
    WriteAll(path, testing::VbrAudio(100).str());
    return path;
  }

  bool HaveMutagen() {
    python_ = PythonWithModule("mutagen");
    return !python_.empty();
  }

  // Tags `path` with mutagen.
  void MutagenWrite(const std::string& path, int version, const std::vector<Picture>& pictures,
                    int encoding) {
    std::string command = python_ + " -c " + ShellQuote(kWriteScript) + " " + ShellQuote(path) +
                          " " + std::to_string(version);
    for (size_t i = 0; i < pictures.size(); ++i) {
      const Picture& p = pictures[i];
      std::string data = dir_.File("in" + std::to_string(i) + ".bin");
      WriteAll(data, p.data);
      command += " " + std::to_string(p.type) + " " + ShellQuote(p.mime) + " " +
                 ShellQuote(Hex(p.description)) + " " + std::to_string(encoding) + " " +
                 ShellQuote(data);
    }
    ASSERT_EQ(RunShell(command), 0) << command;
  }

  // The pictures as mutagen reads them from `path`, in file order.
  std::vector<Picture> MutagenRead(const std::string& path) {
    const std::string folder = dir_.File("oracle");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::string out;
    EXPECT_TRUE(RunCapture(python_ + " -c " + ShellQuote(kReadScript) + " " + ShellQuote(path) +
                               " " + ShellQuote(folder),
                           out))
        << out;
    std::vector<Picture> pictures;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(start, end - start);
      start = end + 1;
      size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
      if (t1 == std::string::npos || t2 == std::string::npos) {
        ADD_FAILURE() << "oracle line: " << line;
        continue;
      }
      Picture p;
      p.type = std::stoi(line.substr(0, t1));
      p.mime = line.substr(t1 + 1, t2 - t1 - 1);
      p.description = Unhex(line.substr(t2 + 1));
      p.data = ReadAll(folder + "/pic" + std::to_string(pictures.size()) + ".bin");
      pictures.push_back(std::move(p));
    }
    return pictures;
  }

  // The "pictures" array of liroinfo --json.
  std::vector<Picture> JsonPictures(const std::string& path) {
    ProgramResult r = Run({"--json", path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    JsonValue v;
    std::string error;
    std::string line = r.out.substr(0, r.out.find('\n'));
    EXPECT_TRUE(JsonReader::Parse(line, v, error)) << error << "\n" << r.out;
    const JsonValue& array = v["id3v2"]["pictures"];
    EXPECT_EQ(array.kind, JsonValue::Kind::Array) << "always there, in the id3v2 object";
    std::vector<Picture> pictures;
    for (const JsonValue& item : array.items) {
      Picture p;
      p.type = std::stoi(item["type"].number);
      p.mime = item["mime"].Utf8();
      p.description = item["description"].Utf8();
      // Only the size: the JSON does not hold the bytes.
      p.data.assign(static_cast<size_t>(std::stoll(item["bytes"].number)), '?');
      pictures.push_back(std::move(p));
    }
    return pictures;
  }

  // liroinfo's listing equals the oracle's: type, MIME type, description
  // and size of each picture, in the same order.
  void ExpectJsonMatches(const std::string& path, const std::vector<Picture>& oracle) {
    const std::vector<Picture> listed = JsonPictures(path);
    ASSERT_EQ(listed.size(), oracle.size());
    for (size_t i = 0; i < oracle.size(); ++i) {
      SCOPED_TRACE("picture " + std::to_string(i));
      EXPECT_EQ(listed[i].type, oracle[i].type);
      EXPECT_EQ(listed[i].mime, oracle[i].mime);
      EXPECT_EQ(listed[i].description, oracle[i].description);
      EXPECT_EQ(listed[i].data.size(), oracle[i].data.size());
    }
  }

  // --extract-picture writes exactly `expected` and leaves no work file.
  void ExpectExtracted(const std::string& path, const std::string& expected) {
    const std::string out = dir_.File("cover.out");
    std::filesystem::remove(out);
    ProgramResult r = Run({"--extract-picture", path, out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    const std::string got = ReadAll(out);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes differ (cmp)";
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
      EXPECT_EQ(e.path().filename().string().find("cover.out."), std::string::npos)
          << "work file left: " << e.path();
    }
  }

  TempDir dir_;
  TempDir scratch_;
  std::string python_;
};

// Front, back and artist pictures with ASCII, Japanese and empty
// descriptions, in ID3v2.3 (UTF-16 and Latin-1) and ID3v2.4 (UTF-8).
TEST_F(LiroinfoPictures, MutagenTagsListedAndTheFrontCoverExtracted) {
  if (!HaveMutagen()) GTEST_SKIP() << "python3 with mutagen not available";
  const std::vector<Picture> written = {
      {4, "image/png", kJapanese, Png(3000)},
      {3, "image/jpeg", "Front", Jpeg(300000, 1)},
      {8, "image/jpeg", "", Jpeg(5000, 2)},
  };
  struct Case {
    const char* name;
    int version;
    int encoding;
  } cases[] = {{"V23Utf16", 3, 1}, {"V24Utf8", 4, 3}, {"V24Utf16", 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Audio(std::string(c.name) + ".mp3");
    MutagenWrite(path, c.version, written, c.encoding);
    const std::vector<Picture> oracle = MutagenRead(path);
    ASSERT_EQ(oracle.size(), 3u);
    for (const Picture& w : written) {
      bool found = false;
      for (const Picture& o : oracle) {
        found = found || (o.type == w.type && o.description == w.description && o.data == w.data);
      }
      EXPECT_TRUE(found) << "mutagen wrote " << w;
    }
    ExpectJsonMatches(path, oracle);
    ExpectExtracted(path, written[1].data);
  }
}

// Only ASCII descriptions: mutagen writes Latin-1 when asked to.
TEST_F(LiroinfoPictures, MutagenLatin1Descriptions) {
  if (!HaveMutagen()) GTEST_SKIP() << "python3 with mutagen not available";
  const std::vector<Picture> written = {{3, "image/jpeg", "cover.jpg", Jpeg(20000, 3)},
                                        {4, "image/jpeg", "back", Jpeg(10000, 4)}};
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const std::string path = Audio("latin1-" + std::to_string(version) + ".mp3");
    MutagenWrite(path, version, written, 0);
    const std::vector<Picture> oracle = MutagenRead(path);
    ASSERT_EQ(oracle.size(), 2u);
    ExpectJsonMatches(path, oracle);
    ExpectExtracted(path, written[0].data);
  }
}

// Without a front cover the first picture in the file is the cover.
TEST_F(LiroinfoPictures, WithoutAFrontCoverTheFirstPictureIsExtracted) {
  if (!HaveMutagen()) GTEST_SKIP() << "python3 with mutagen not available";
  const std::string path = Audio("no-front.mp3");
  MutagenWrite(path, 4,
               {{8, "image/jpeg", "artist", Jpeg(7000, 5)}, {4, "image/png", "back", Png(900)}},
               3);
  const std::vector<Picture> oracle = MutagenRead(path);
  ASSERT_EQ(oracle.size(), 2u);
  ExpectJsonMatches(path, oracle);
  ExpectExtracted(path, oracle[0].data);
}

// eyeD3 chooses the MIME type from the file; ID3v2.4 (UTF-8) and, with
// --to-v2.3, ID3v2.3 (UTF-16).
TEST_F(LiroinfoPictures, EyeD3TagsListedAndTheFrontCoverExtracted) {
  if (!HaveMutagen()) GTEST_SKIP() << "python3 with mutagen not available";
  if (!HaveTool("eyeD3")) GTEST_SKIP() << "eyeD3 not available";
  const std::string front = dir_.File("front.jpg"), back = dir_.File("back.png"),
                    artist = dir_.File("artist.jpg");
  WriteAll(front, Jpeg(250000, 6));
  WriteAll(back, Png(4000));
  WriteAll(artist, Jpeg(9000, 7));
  for (const char* version : {"", "--to-v2.3 "}) {
    SCOPED_TRACE(version);
    const std::string path = Audio(std::string("eyed3") + (*version ? "-23" : "-24") + ".mp3");
    const std::string command =
        "eyeD3 --quiet --no-color " + std::string(version) + "--add-image " +
        ShellQuote(back + ":BACK_COVER:" + kJapanese) + " --add-image " +
        ShellQuote(front + ":FRONT_COVER:Front") + " --add-image " +
        ShellQuote(artist + ":ARTIST") + " " + ShellQuote(path) + " >/dev/null 2>&1";
    ASSERT_EQ(RunShell(command), 0) << command;
    const std::vector<Picture> oracle = MutagenRead(path);
    ASSERT_EQ(oracle.size(), 3u);
    int fronts = 0;
    for (const Picture& o : oracle) {
      if (o.type == 3) {
        ++fronts;
        EXPECT_EQ(o.description, "Front");
        EXPECT_EQ(o.data, ReadAll(front));
      }
      if (o.type == 4) {
        EXPECT_EQ(o.description, kJapanese);
      }
    }
    EXPECT_EQ(fronts, 1);
    ExpectJsonMatches(path, oracle);
    ExpectExtracted(path, ReadAll(front));
  }
}

// ID3v2.2 "PIC" frames: a three-letter image format instead of a MIME type.
TEST_F(LiroinfoPictures, Id3v22PicFramesBuiltByHand) {
  const std::string jpeg = Jpeg(12000, 8), png = Png(700), bmp = "BM" + std::string(500, '\x11');
  const Bytes frames =
      Bytes()
          .frame2("TT2", Bytes::Latin1Text("Old tag"))
          .frame2("PIC", Bytes().u8(0).ascii("PNG").u8(4).ascii("back").u8(0).ascii(png))
          .frame2("PIC", Bytes().u8(1).ascii("JPG").u8(3).utf16le(u"\u65E5\u672C").u8({0, 0}).ascii(jpeg))
          .frame2("PIC", Bytes().u8(0).ascii("BMP").u8(0).u8(0).ascii(bmp));
  const std::string path = dir_.File("v22.mp3");
  WriteAll(path, Bytes()
                     .id3v2Header(2, 0, 0, static_cast<uint32_t>(frames.size() + 32))
                     .append(frames)
                     .zeros(32)
                     .append(testing::VbrAudio(100))
                     .str());
  const std::vector<Picture> expected = {{4, "image/png", "back", png},
                                         {3, "image/jpeg", "\xE6\x97\xA5\xE6\x9C\xAC", jpeg},
                                         {0, "image/bmp", "", bmp}};
  ExpectJsonMatches(path, expected);
  ExpectExtracted(path, jpeg);
  if (HaveMutagen()) {
    const std::vector<Picture> oracle = MutagenRead(path);
    ASSERT_EQ(oracle.size(), expected.size());
    for (size_t i = 0; i < oracle.size(); ++i) {
      EXPECT_EQ(oracle[i].type, expected[i].type);
      EXPECT_EQ(oracle[i].mime, expected[i].mime);
      EXPECT_EQ(oracle[i].description, expected[i].description);
      EXPECT_TRUE(oracle[i].data == expected[i].data) << "mutagen agrees on picture " << i;
    }
  }
}

// An ID3v2.3 tag unsynchronised as a whole: every FF is followed by a 00
// that a reader drops, so the picture's bytes are not the file's.
TEST_F(LiroinfoPictures, UnsynchronisedTagGivesThePictureItHolds) {
  const std::string jpeg = Jpeg(30000, 9);
  const Bytes frames = Bytes()
                           .frame("TIT2", Bytes::Latin1Text("Unsynchronised"))
                           .frame("APIC", Bytes().u8(0).ascii("image/jpeg").u8({0, 3})
                                              .ascii("front").u8(0).ascii(jpeg));
  std::string body;
  for (char c : frames.str()) {
    body += c;
    if (c == '\xFF') body += '\0';
  }
  body += std::string(16, '\0');
  const std::string path = dir_.File("unsync.mp3");
  WriteAll(path, Bytes()
                     .id3v2Header(3, 0, 0x80, static_cast<uint32_t>(body.size()))
                     .raw(body)
                     .append(testing::VbrAudio(100))
                     .str());
  ExpectJsonMatches(path, {{3, "image/jpeg", "front", jpeg}});
  ExpectExtracted(path, jpeg);
}

// No picture: an empty array, exit status 1, a message, nothing written
// (an OUT that was there stays as it was).
TEST_F(LiroinfoPictures, NoPictureExitsWithOneAndWritesNothing) {
  const std::string tagged = dir_.File("tagged.mp3");
  WriteAll(tagged, testing::Id3v23Tag(Bytes().frame("TIT2", Bytes::Latin1Text("Title")))
                       .append(testing::VbrAudio(100))
                       .str());
  const std::string bare = Audio("bare.mp3");
  for (const std::string& path : {tagged, bare}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(JsonPictures(path).empty());
    const std::string out = dir_.File("none.jpg");
    ProgramResult r = Run({"--extract-picture", path, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("no picture in " + path), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing written";

    const std::string kept = dir_.File("kept.jpg");
    WriteAll(kept, "old bytes");
    r = Run({"--extract-picture", path, kept});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(ReadAll(kept), "old bytes");
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bare.mp3", "kept.jpg", "tagged.mp3"}));
}

// A file that cannot be read: the usual message and exit status 1; a
// command line without both names: a usage error.
TEST_F(LiroinfoPictures, UnreadableInputAndUsageErrors) {
  const std::string missing = dir_.File("missing.mp3");
  const std::string out = dir_.File("out.jpg");
  ProgramResult r = Run({"--extract-picture", missing, out});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(missing + ": no such file"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  r = Run({"--extract-picture", dir_.Path().string(), out});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("is a directory"), std::string::npos) << r.err;

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--extract-picture", missing},
        std::vector<std::string>{"--extract-picture"},
        std::vector<std::string>{"--json", "--extract-picture", missing, out},
        std::vector<std::string>{"--extract-picture", missing, out, "other.mp3"}}) {
    r = Run(args);
    EXPECT_EQ(r.exit_code, 2) << args.size();
    EXPECT_NE(r.err.find("--extract-picture"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: liroinfo"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The OUT that was there is replaced as a whole.
TEST_F(LiroinfoPictures, ExtractReplacesAnOldFile) {
  const std::string jpeg = Jpeg(5000, 10);
  const std::string path = dir_.File("one.mp3");
  WriteAll(path, testing::Id3v23Tag(Bytes().frame(
                                        "APIC", Bytes().u8(0).ascii("image/jpeg").u8({0, 3})
                                                    .u8(0).ascii(jpeg)))
                     .append(testing::VbrAudio(100))
                     .str());
  WriteAll(dir_.File("cover.out"), std::string(100000, 'x'));
  ExpectExtracted(path, jpeg);
}

// The readable report: one line per picture after the ID3v2 texts.
TEST_F(LiroinfoPictures, ReportHasAPictureLineEach) {
  const std::string jpeg = Jpeg(1234, 11);
  const Bytes frames =
      Bytes()
          .frame("TIT2", Bytes::Latin1Text("Title"))
          .frame("APIC", Bytes().u8(0).ascii("image/jpeg").u8({0, 3}).ascii("a \"b\"").u8(0)
                             .ascii(jpeg))
          .frame("APIC", Bytes().u8(3).ascii("image/png").u8({0, 4}).ascii(kJapanese).u8(0)
                             .ascii(Png(200)))
          .frame("APIC", Bytes().u8(0).ascii("image/jpeg").u8({0, 8}).u8(0).ascii(jpeg));
  const std::string path = dir_.File("report.mp3");
  WriteAll(path, testing::Id3v23Tag(frames).append(testing::VbrAudio(100)).str());
  ProgramResult r = Run({path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("  URL:\n"
                       "  Picture: Front cover, image/jpeg, 1234 bytes, \"a \"b\"\"\n"
                       "  Picture: Back cover, image/png, 200 bytes, \"" +
                       kJapanese +
                       "\"\n"
                       "  Picture: " + std::string(PictureTypeName(8)) + ", image/jpeg, 1234 bytes\n"
                       "MPEG information:\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace lirobox
