// The behaviour of lirotag's window, driven through a fake view on real files.
#include "editor/form_logic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/resource.h"
#include "base/file_io.h"
#include "base/path_parts.h"
#include "metadata/id3v1.h"
#include "metadata/id3v2.h"
#include "metadata/id3v2_frames.h"
#include "tests/editor/fake_view.h"
#include "tests/editor/mp3_fixture.h"
#include "tests/support/temp_dir.h"

namespace lirobox {
namespace {

using testing::BareFile;
using testing::Bytes;
using testing::FakeView;
using testing::ReadAll;
using testing::TaggedFile;
using testing::TempDir;
using testing::WriteAll;

// The two Russian texts, unit by unit, so that a source file read in the
// wrong encoding cannot pass.
const std::u16string kCannotRead =
    u"\u041D\u0435 \u043C\u043E\u0433\u0443 \u043F\u0440\u043E\u0447\u0438\u0442\u0430\u0442\u044C "
    u"\u0442\u0430\u0433! ";
// The caption is this text followed by the path as it stood on the command line; with an empty
// command line it is the prefix alone, trailing blank included.
const std::u16string kCaptionPrefix =
    u"\u0420\u0435\u0434\u0430\u043A\u0442\u043E\u0440 ID3 \u0442\u0435\u0433\u043E\u0432: ";

// Each byte becomes one UTF-16 unit, with no UTF-8 decoding, so the result is right for ASCII
// only. Paths below the temporary folder go through here, which is why the test with a Japanese
// file name joins that part from a ready UTF-16 constant instead.
std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// For failure messages: the text with every unit above 0x7F as '?'.
std::string Narrow(std::u16string_view text) {
  // A character outside the basic plane is two units and so gives two question marks.
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Used in the message of a second Update that did not close the window: the names and sizes show
// whether a half-written or temporary file was left beside the MP3.
std::string Listing(const std::filesystem::path& folder) {
  std::string out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    out += e.path().filename().string() + " (" + std::to_string(e.file_size()) + ") ";
  }
  return out;
}

// The inputs that the ID3v1 check box enables and disables together. The check box itself is not
// among them, since it has to stay usable to switch the group on again.
const std::vector<int> kID3v1Inputs = {IDC_Enum1,  IDC_ETitle1,  IDC_EArtist1, IDC_EAlbum1,
                                       IDC_EYear1, IDC_CBGenre1, IDC_EComment1};
const std::vector<int> kID3v2Inputs = {
    IDC_Enum2,     IDC_ETitle2,    IDC_EArtist2,  IDC_EAlbum2,     IDC_EYear2, IDC_CBGenre2,
    IDC_MComment2, IDC_EComposer2, IDC_EOArtist2, IDC_ECopyright2, IDC_EURL2,  IDC_EEncoded2};

// Splits at CR LF only. The part after the last CR LF is returned too, so "a\r\n" gives {"a", ""}
// and an empty text gives one empty line. Comparing the whole result with a list therefore also
// pins that the memo does not end in a line break.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t at = text.find("\r\n", start);
    lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return lines;
    start = at + 2;
  }
}

// ---------------------------------------------------------------------------
// Command line, extension, numbers, genre names.

TEST(PathFromCommandLine, Forms) {
  // The cases fit one rule: everything through the second double quote goes, or through the only
  // one, or nothing when there is none, and then one more character. So the quoted program name
  // loses its closing quote and the blank after it, and the form without quotes loses just its
  // leading backslash. Nothing is split at blanks, and a line with nothing left gives an empty
  // path.
  struct Case {
    const char* name;
    std::string command_line;
    std::string path;
  } cases[] = {
      {"QuotedProgramThenPathWithBlanks", R"("C:\Program Files\lirotag.exe" C:\Music\My Song.mp3)",
       R"(C:\Music\My Song.mp3)"},
      {"PluginBackslashForm", R"(\C:\Music\a.MP3)", R"(C:\Music\a.MP3)"},
      // The file path keeps its quotes and then fails the extension test.
      {"QuotedFilePath", R"("C:\lirotag.exe" "C:\Music\a.mp3")", R"("C:\Music\a.mp3")"},
      {"ProgramOnly", R"("C:\lirotag.exe")", ""},
      {"ProgramAndBlank", R"("C:\lirotag.exe" )", ""},
      {"Empty", "", ""},
      {"OneCharacter", "x", ""},
      // One quote: the text up to it goes, then one more character.
      {"SingleQuote", R"(ab"cd.mp3)", "d.mp3"},
      {"BlanksInsidePathKept", R"("p" C:\a  b\c .mp3)", R"(C:\a  b\c .mp3)"},
      // The command line comes as UTF-8 from the wide one: any name arrives.
      {"JapanesePath", "\"C:\\lirotag.exe\" C:\\" + std::string(testing::kJapaneseTitle) + ".mp3",
       "C:\\" + std::string(testing::kJapaneseTitle) + ".mp3"},
      // The one more character is a whole character, not one byte of it.
      {"OneMoreCharacterIsWhole", "\"p\"\xE6\x97\xA5x.mp3", "x.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PathFromCommandLine(c.command_line), c.path);
  }
}

TEST(HasMp3Extension, Paths) {
  // The extension starts at the last dot after the last backslash or colon, and keeps the dot and
  // the letter case; only the comparison with .mp3 ignores case. A dot in a folder name does not
  // count, so C:\dir.mp3\a has no extension, and a closing quote belongs to the extension and
  // makes the test fail.
  struct Case {
    const char* path;
    const char* ext;
    bool mp3;
  } cases[] = {
      {R"(C:\Music\a.mp3)", ".mp3", true},
      {R"(C:\Music\a.MP3)", ".MP3", true},
      {R"(C:\Music\a.Mp3)", ".Mp3", true},
      {R"(C:a.mp3)", ".mp3", true},
      {R"(C:\Music\a.mp3.txt)", ".txt", false},
      {R"(C:\Music\a.mp)", ".mp", false},
      {R"(C:\Music\a)", "", false},
      {R"(C:\dir.mp3\a)", "", false},
      {R"(C:.x\a)", "", false},
      {R"("C:\Music\a.mp3")", ".mp3\"", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtensionOf(c.path), c.ext);
    EXPECT_EQ(HasMp3Extension(c.path), c.mp3);
  }
}

TEST(FindGenre, Names) {
  // The index is the genre byte of an ID3v1 tag, 0 to 147 for the names known here, and -1 stands
  // for no match. The whole name must match apart from letter case: blanks are not trimmed and a
  // reference such as (17) is not resolved.
  struct Case {
    const char* name;
    int index;
  } cases[] = {
      {"Blues", 0},        {"Rock", 17},        {"rock", 17},
      {"ROCK", 17},        {"r&b", 14},         {"Synthpop", 147},
      {"Psychadelic", 67}, {"Psychedelic", -1},  // entry 67 is spelled "Psychadelic"
      {"Rock ", -1},       {" Rock", -1},       {"", -1},
      {"(17)", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindGenre(c.name), c.index);
  }
}

// ---------------------------------------------------------------------------
// MPEG information lines.

// The memo filled from files analysed for real.
TEST(GetMpegInfo, Files) {
  const std::string vbr_audio = testing::XingAudio().str();
  // 100 frames of 1152 samples at 44100 Hz last 2.61 seconds and the memo says 2, so the length is
  // cut and not rounded. 41700 bytes are the same 100 frames at 417 bytes each. In the last case
  // the size line says 0 although the file has 10000 bytes: without a frame the file's length is
  // not what is shown.
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"XingFile",
       vbr_audio,
       {"Size: 41700 bytes", "Length: 2 seconds", "MPEG 1 Layer III", "Bitrate: 128 kbps (VBR)",
        "44100Hz Stereo", "CRC: False", "Copyrighted: False", "Original: False",
        "Encoder: LAME 3.99", "Emphasis: None", "VBR information:", "  VBR ID: Xing",
        "  VBR number of frames: 100", "  VBR total bytes: 41700", "  VBR scale: 57",
        "  VBR vendor ID: LAME3.99"}},
      {"ConstantBitRateFile",
       testing::CbrFrames(100).str(),
       {"Size: 41700 bytes", "Length: 2 seconds", "MPEG 1 Layer III", "Bitrate: 128 kbps",
        "44100Hz Stereo", "CRC: False", "Copyrighted: False", "Original: False", "Encoder: Blade",
        "Emphasis: None"}},
      {"NoFrames",
       std::string(10000, '\0'),
       {"Size: 0 bytes", "Length: unknown", "MPEG ? Layer ?", "Bitrate: 0 kbps", "0Hz Unknown",
        "CRC: False", "Copyrighted: False", "Original: False", "Encoder: Unknown",
        "Emphasis: Unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("a.mp3");
    WriteAll(path, c.content);
    FakeView view;
    // The leading backslash is the one character that is dropped when the command line has no
    // quotes, so the form gets exactly `path`. The view is declared before the form because the
    // form works on it from here until both go.
    TForm1 form(view, "\\" + path);
    form.FormCreate();
    EXPECT_EQ(SplitLines(view.Text(IDC_info)), c.lines);
  }
}

// ---------------------------------------------------------------------------
// Start-up.

TEST(FormCreate, FillsBothGroups) {
  TempDir dir;
  std::string path = dir.File("My Song.mp3");
  WriteAll(path, TaggedFile());
  FakeView view;
  // Both the program's path and the file name hold a blank, so the path comes out right only if
  // the split goes by the quotes.
  TForm1 form(view, "\"C:\\Program Files\\lirotag.exe\" " + path);
  form.FormCreate();

  EXPECT_EQ(form.Path(), path);
  EXPECT_EQ(view.closed, 0);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(view.caption, kCaptionPrefix + U16(path));
  EXPECT_TRUE(view.Checked(IDC_CID3v1));
  EXPECT_TRUE(view.Checked(IDC_CID3v2));
  // A control's record in the fake view starts enabled, so these two loops would also pass if
  // FormCreate never touched it. The disabled side is checked in GenreByteAndMissingTags.
  for (int id : kID3v1Inputs) EXPECT_TRUE(view.controls[id].enabled) << id;
  for (int id : kID3v2Inputs) EXPECT_TRUE(view.controls[id].enabled) << id;

  struct Field {
    int id;
    const char* text;
  } fields[] = {
      {IDC_Enum1, "5"},
      {IDC_ETitle1, "Song One"},
      {IDC_EArtist1, "Artist One"},
      {IDC_EAlbum1, "Album One"},
      {IDC_EYear1, "1999"},
      {IDC_EComment1, "Comment One"},
      {IDC_CBGenre1, "Rock"},
      {IDC_Enum2, "3/12"},
      {IDC_ETitle2, "Song Two"},
      {IDC_EArtist2, "Artist Two"},
      {IDC_EAlbum2, "Album Two"},
      {IDC_EYear2, "2004"},
      {IDC_CBGenre2, "Rock"},
      {IDC_MComment2, "Hello"},
      {IDC_EComposer2, "Composer Two"},
      {IDC_EOArtist2, "Language Two"},  // the language text, whatever the label says
      {IDC_ECopyright2, "Copyright Two"},
      {IDC_EURL2, "http://example.com/"},
      {IDC_EEncoded2, "Encoder Two"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.id);
    // For the ID3v1 genre the fake view returns the selected list entry and not a stored text, so
    // "Rock" here needs both a filled list and the right selection.
    EXPECT_EQ(view.Text(f.id), f.text);
  }
  EXPECT_EQ(view.Selection(IDC_CBGenre1), 17);
  // ASSERT and not EXPECT: the lines below index entries up to 147, which must exist.
  ASSERT_EQ(view.controls[IDC_CBGenre1].entries.size(), 148u);
  ASSERT_EQ(view.controls[IDC_CBGenre2].entries.size(), 148u);
  EXPECT_EQ(view.controls[IDC_CBGenre2].entries[0], "Blues");
  EXPECT_EQ(view.controls[IDC_CBGenre2].entries[147], "Synthpop");
  // Ten lines are the memo of a file with constant bit rate; the block for variable bit rate would
  // add six more.
  EXPECT_EQ(SplitLines(view.Text(IDC_info)).size(), 10u);
}

// Texts outside the code page: the ID3v2 texts show as the tag holds them
// (UTF-16 and UTF-8 frames), the ID3v1 bytes as code page 1252 text; a file
// with a Japanese name opens and the caption shows its name.
TEST(FormCreate, ShowsUnicodeTextsAndNames) {
  TempDir dir;
  std::string path = dir.File(std::string(testing::kJapaneseTitle) + ".mp3");
  WriteAll(path, testing::UnicodeTaggedFile());
  FakeView view;
  TForm1 form(view, "\"C:\\lirotag.exe\" " + path);
  form.FormCreate();

  EXPECT_EQ(form.Path(), path);
  EXPECT_EQ(view.closed, 0);
  EXPECT_TRUE(view.errors.empty());
  // The name is appended as UTF-16 because U16 would turn each UTF-8 byte of it into a unit of its
  // own. The temporary folder's path has to be ASCII for the same reason.
  EXPECT_EQ(view.caption, kCaptionPrefix + U16(dir.File("")) + std::u16string(testing::kJapaneseTitle16) +
                              u".mp3");
  EXPECT_EQ(view.Text(IDC_ETitle2), testing::kJapaneseTitle);
  EXPECT_EQ(view.Text(IDC_EArtist2), testing::kCyrillicArtist);
  EXPECT_EQ(view.Text(IDC_EAlbum2), testing::kMixedAlbum);
  EXPECT_EQ(view.Text(IDC_MComment2), testing::kTwoLineComment);
  EXPECT_EQ(view.Text(IDC_Enum2), "7");
  // The tag holds the single byte E9 for the last letter; the view gets it as the two UTF-8 bytes
  // C3 A9.
  EXPECT_EQ(view.Text(IDC_ETitle1), "Caf\xC3\xA9");
  EXPECT_EQ(view.Text(IDC_EArtist1), "M\xC3\xBCller");
}

TEST(FormCreate, GenreByteAndMissingTags) {
  struct Case {
    const char* name;
    std::string content;
    bool v1, v2;
    // The track input gets a number even when the file has no ID3v1 tag. Update refuses an empty
    // track, so without this "0" a user who ticks the box on a bare file and types a title could
    // not save.
    const char* enum1;
    int genre1;
  } cases[] = {
      {"Rock", Bytes(BareFile()).append(testing::ID3v1Tag("T", "", "", "", "", 5, 17)).str(), true,
       false, "5", 17},
      {"GenreByte200NamesNone",
       Bytes(BareFile()).append(testing::ID3v1Tag("T", "", "", "", "", 5, 200)).str(), true, false,
       "5", -1},
      {"GenreByte147",
       Bytes(BareFile()).append(testing::ID3v1Tag("T", "", "", "", "", 0, 147)).str(), true, false,
       "0", 147},
      {"NeitherTag", BareFile(), false, false, "0", -1},
      {"OnlyID3v2",
       Bytes()
           .append(testing::ID3v2Tag(testing::Text("TIT2", "x")))
           .append(testing::CbrFrames(5))
           .str(),
       false, true, "0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("a.mp3");
    WriteAll(path, c.content);
    FakeView view;
    TForm1 form(view, "\\" + path);
    form.FormCreate();
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(view.Checked(IDC_CID3v1), c.v1);
    EXPECT_EQ(view.Checked(IDC_CID3v2), c.v2);
    // With no tag of a kind its group is disabled from the start, in step with its check box.
    for (int id : kID3v1Inputs) EXPECT_EQ(view.controls[id].enabled, c.v1) << id;
    for (int id : kID3v2Inputs) EXPECT_EQ(view.controls[id].enabled, c.v2) << id;
    EXPECT_EQ(view.Text(IDC_Enum1), c.enum1);
    EXPECT_EQ(view.Selection(IDC_CBGenre1), c.genre1);
  }
}

TEST(FormCreate, EndsWithoutWindow) {
  // Reading the file comes before the test of the extension: a missing .wav gets the error box,
  // while a readable a.txt closes the window without a word. A file of 100 bytes counts as
  // unreadable, being shorter than the 128 bytes of an ID3v1 tag.
  struct Case {
    const char* name;
    std::string content;  // of the file `name`, or empty for no file
    const char* file;
    bool quoted;  // the file path in double quotes
    bool error_box;
  } cases[] = {
      {"NotMp3Extension", BareFile(), "a.txt", false, false},
      // The quotes stay part of the path, which then cannot be read either.
      {"QuotedFilePath", BareFile(), "a.mp3", true, true},
      {"MissingFile", "", "missing.mp3", false, true},
      {"MissingFileOtherExtension", "", "missing.wav", false, true},
      {"ShorterThanID3v1Tag", std::string(100, 'x'), "short.mp3", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // An empty content means that no file is made, so this table has no case of an existing file
    // of zero bytes.
    if (!c.content.empty()) WriteAll(dir.File(c.file), c.content);
    std::string argument = c.quoted ? "\"" + dir.File(c.file) + "\"" : dir.File(c.file);
    FakeView view;
    TForm1 form(view, "\"lirotag.exe\" " + argument);
    form.FormCreate();
    // The path is kept as given, quotes included, and the error text shows it in the same form.
    EXPECT_EQ(form.Path(), argument);
    EXPECT_EQ(view.closed, 1);
    if (c.error_box) {
      ASSERT_EQ(view.errors.size(), 1u);
      EXPECT_EQ(view.errors[0].caption, u"Error");
      EXPECT_EQ(view.errors[0].text, kCannotRead + U16(argument));
    } else {
      EXPECT_TRUE(view.errors.empty());
    }
    if (!c.content.empty()) {
      // Opening a file that is then turned down must not alter a byte of it.
      EXPECT_EQ(ReadAll(dir.File(c.file)), c.content);
    }
  }
}

TEST(FormCreate, EmptyCommandLineShowsErrorForEmptyPath) {
  FakeView view;
  TForm1 form(view, "");
  form.FormCreate();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].text, kCannotRead);
  // The caption is set even though the file cannot be read and the window closes at once.
  EXPECT_EQ(view.caption, kCaptionPrefix);
  EXPECT_EQ(view.closed, 1);
}

// ---------------------------------------------------------------------------
// Enabling rule and copy buttons.

TEST(EnablingRule, CheckBoxesSwitchTheirGroupsOnly) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  WriteAll(path, TaggedFile());
  FakeView view;
  TForm1 form(view, "\\" + path);
  form.FormCreate();

  // The steps build on each other. Both groups start enabled, and each row gives the state after
  // its own click and all those before it, so the rows cannot be reordered or removed singly.
  struct Step {
    int box;
    bool v1, v2;
  } steps[] = {
      {IDC_CID3v2, true, false},
      {IDC_CID3v1, false, false},
      {IDC_CID3v2, false, true},
      {IDC_CID3v1, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.box == IDC_CID3v1 ? "CID3v1" : "CID3v2");
    // The state has to flip before the handler runs, since the handler reads the box from the
    // view. Without this the click would apply the old state again.
    view.Toggle(s.box);
    if (s.box == IDC_CID3v1) {
      form.CID3v1Click();
    } else {
      form.CID3v2Click();
    }
    for (int id : kID3v1Inputs) EXPECT_EQ(view.controls[id].enabled, s.v1) << id;
    for (int id : kID3v2Inputs) EXPECT_EQ(view.controls[id].enabled, s.v2) << id;
    // Texts stay as they were.
    EXPECT_EQ(view.Text(IDC_Enum2), "3/12");
    EXPECT_EQ(view.Text(IDC_ETitle1), "Song One");
  }
}

TEST(CopyButtons, CopyToID3v2) {
  struct Case {
    const char* name;
    int genre1;
    const char* genre2;
  } cases[] = {
      {"RockSelected", 17, "Rock"},
      {"NoneSelectedEmpties", -1, ""},
      {"LastEntry", 147, "Synthpop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("a.mp3");
    WriteAll(path, TaggedFile());
    FakeView view;
    TForm1 form(view, "\\" + path);
    form.FormCreate();
    // The copy takes what the inputs show now and not what was loaded, and the 30-byte limit of an
    // ID3v1 title applies only when the tag is saved.
    view.SetText(IDC_ETitle1, "A title longer than thirty bytes, kept whole");
    view.SetSelection(IDC_CBGenre1, c.genre1);
    // Button1 copies from the ID3v1 group to the ID3v2 group; Button2 goes the other way.
    form.Button1Click();
    EXPECT_EQ(view.Text(IDC_Enum2), "5");
    EXPECT_EQ(view.Text(IDC_ETitle2), "A title longer than thirty bytes, kept whole");
    EXPECT_EQ(view.Text(IDC_EArtist2), "Artist One");
    EXPECT_EQ(view.Text(IDC_EAlbum2), "Album One");
    EXPECT_EQ(view.Text(IDC_EYear2), "1999");
    // In this direction no selection empties the other genre, replacing the "Rock" that was
    // loaded. The opposite direction keeps the old selection when it finds no match.
    EXPECT_EQ(view.Text(IDC_CBGenre2), c.genre2);
    EXPECT_EQ(view.Text(IDC_MComment2), "Comment One");
    // The fields outside the seven stay.
    EXPECT_EQ(view.Text(IDC_EComposer2), "Composer Two");
  }
}

TEST(CopyButtons, CopyToID3v1) {
  struct Case {
    const char* name;
    const char* genre2;
    int genre1_before;
    int genre1_after;
  } cases[] = {
      {"SameName", "Jazz", 17, 8},
      {"OtherLetterCase", "jAZZ", 17, 8},
      {"NoSuchGenreKeepsSelection", "Jazzy", 17, 17},
      {"EmptyKeepsSelection", "", 17, 17},
      {"NoSuchGenreKeepsNone", "Jazzy", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("a.mp3");
    WriteAll(path, TaggedFile());
    FakeView view;
    TForm1 form(view, "\\" + path);
    form.FormCreate();
    view.SetSelection(IDC_CBGenre1, c.genre1_before);
    // The ID3v2 genre is free text. Button2 looks it up among the list names, ignoring letter
    // case: "jAZZ" selects entry 8. A text that names no entry, the empty one included, leaves the
    // selection as it was, be it 17 or none.
    view.SetText(IDC_CBGenre2, c.genre2);
    view.SetText(IDC_MComment2, "line one\r\nline two");
    // The fraction "3/12" lands in the ID3v1 track input, where it is not an integer, so an Update
    // right after this copy would be refused until the user corrects it.
    form.Button2Click();
    EXPECT_EQ(view.Text(IDC_Enum1), "3/12");  // copied as text; checked only on Update
    EXPECT_EQ(view.Text(IDC_ETitle1), "Song Two");
    EXPECT_EQ(view.Text(IDC_EArtist1), "Artist Two");
    EXPECT_EQ(view.Text(IDC_EAlbum1), "Album Two");
    EXPECT_EQ(view.Text(IDC_EYear1), "2004");
    EXPECT_EQ(view.Selection(IDC_CBGenre1), c.genre1_after);
    EXPECT_EQ(view.Text(IDC_EComment1), "line one\r\nline two");
  }
}

TEST(CopyButtons, WriteIntoDisabledInputs) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  WriteAll(path, BareFile());
  FakeView view;
  TForm1 form(view, "\\" + path);
  form.FormCreate();
  // The precondition of the test: a file without an ID3v2 tag leaves this group disabled. Were it
  // enabled, the copy below would prove nothing about disabled inputs.
  ASSERT_FALSE(view.controls[IDC_ETitle2].enabled);
  view.SetText(IDC_ETitle1, "x");
  form.Button1Click();
  EXPECT_EQ(view.Text(IDC_ETitle2), "x");
}

// ---------------------------------------------------------------------------
// Update and Cancel.

struct Edited {
  // The view is kept here so that a check can still read its boxes and counters when the form is
  // gone. These pile up, so each run needs a new Edited. A caller can prepare the view before the
  // run, as the test of the ID3v2.2 question does with its answer.
  std::string before;  // file content before the click
  std::string after;   // file content after the click
  FakeView view;
};

// Opens `content` as a.mp3, applies `edit` to the window, presses Update.
void RunUpdate(const std::string& content, const std::function<void(FakeView&)>& edit, Edited& out,
               std::string* path_out = nullptr) {
  static TempDir dir;  // one folder for all runs; each run rewrites a.mp3
  std::string path = dir.File("a.mp3");
  WriteAll(path, content);
  out.before = content;
  TForm1 form(out.view, "\\" + path);
  form.FormCreate();
  // The edit has to come after FormCreate, which fills the controls from the file and would
  // overwrite it.
  edit(out.view);
  form.UpdateClick();
  out.after = ReadAll(path);
  if (path_out) *path_out = path;
}

// Load takes a path, so the bytes go into a file in a folder of its own, which is removed on
// return; the tag keeps the values it read. What Load returns is not looked at: content without
// such a tag shows as Present being false.
TID3v1 LoadID3v1(const std::string& content) {
  TempDir dir;
  WriteAll(dir.File("x.mp3"), content);
  TID3v1 tag;
  tag.Load(dir.File("x.mp3"));
  return tag;
}

TID3v2 LoadID3v2(const std::string& content) {
  TempDir dir;
  WriteAll(dir.File("x.mp3"), content);
  TID3v2 tag;
  tag.Load(dir.File("x.mp3"));
  return tag;
}

// Counts from 1, the last byte, up to the length of the content. An ID3v1 tag is the last 128
// bytes, so its byte at offset n is 128 - n from the end: the genre at offset 127 is
// ByteFromEnd(s, 1). The cast keeps values above 127 positive where char is signed.
unsigned char ByteFromEnd(const std::string& s, size_t from_end) {
  return static_cast<unsigned char>(s[s.size() - from_end]);
}

TEST(UpdateClick, WritesTheWindow) {
  // Some of the lambdas below hold this string by reference, so it has to stay alive until the
  // loop has run them.
  const std::string title40 = "0123456789012345678901234567890123456789";
  struct Case {
    const char* name;
    std::string content;
    std::function<void(FakeView&)> edit;
    std::function<void(const Edited&)> check;
  } cases[] = {
      {"Enum1Over255KeepsLow8Bits", TaggedFile(), [](FakeView& v) { v.SetText(IDC_Enum1, "300"); },
       [](const Edited& e) {
         // A zero at offset 125 marks the following byte as the track number, as ID3v1.1 has it.
         // 300 is 0x12C, and its low byte 0x2C is 44.
         EXPECT_EQ(ByteFromEnd(e.after, 128 - 125), 0);
         EXPECT_EQ(ByteFromEnd(e.after, 128 - 126), 44);
       }},
      {"Enum1MinusOne", TaggedFile(), [](FakeView& v) { v.SetText(IDC_Enum1, "-1"); },
       [](const Edited& e) { EXPECT_EQ(LoadID3v1(e.after).Track, 255); }},
      {"Enum1Hex", TaggedFile(), [](FakeView& v) { v.SetText(IDC_Enum1, " $0C"); },
       [](const Edited& e) { EXPECT_EQ(LoadID3v1(e.after).Track, 12); }},
      {"Enum1ZeroGivesID3v10", TaggedFile(),
       [](FakeView& v) {
         v.SetText(IDC_Enum1, "0");
         // Thirty characters fill the whole comment field. A track number takes the last two bytes
         // of it, so this text comes back complete only because track 0 is stored as no track at
         // all.
         v.SetText(IDC_EComment1, "123456789012345678901234567890");
       },
       [](const Edited& e) {
         TID3v1 t = LoadID3v1(e.after);
         EXPECT_EQ(t.Version, 1);
         EXPECT_EQ(t.Comment, "123456789012345678901234567890");
       }},
      {"Enum2UneditedKeepsItsText", TaggedFile(), [](FakeView&) {},
       [](const Edited& e) {
         // The number is read from the part before the slash, while the text keeps the total.
         // Writing back the number alone would lose the "/12".
         TID3v2 t = LoadID3v2(e.after);
         EXPECT_EQ(t.Track, 3);
         EXPECT_EQ(t.TrackText, "3/12");
         // The frame as it lies in the file: the identifier, the size 5 for one encoding byte and
         // four characters, two flag bytes of zero, then the encoding byte 0 and the text.
         EXPECT_NE(e.after.find(Bytes().ascii("TRCK").be32(5).u8({0, 0, 0}).ascii("3/12").str()),
                   std::string::npos);
       }},
      {"Enum2EditedToANumber", TaggedFile(), [](FakeView& v) { v.SetText(IDC_Enum2, "4"); },
       [](const Edited& e) {
         EXPECT_EQ(LoadID3v2(e.after).TrackText, "4");
         // The new text replaces the old one entirely: size 2, for the encoding byte and one
         // digit, with no total left over from "3/12".
         EXPECT_NE(e.after.find(Bytes().ascii("TRCK").be32(2).u8({0, 0, 0}).ascii("4").str()),
                   std::string::npos);
       }},
      {"Enum2NotANumberKeepsLoadedTrack", TaggedFile(),
       [](FakeView& v) { v.SetText(IDC_Enum2, "x"); },
       [](const Edited& e) { EXPECT_EQ(LoadID3v2(e.after).TrackText, "3/12"); }},
      {"Enum2Over65535KeepsLow16Bits", TaggedFile(),
       [](FakeView& v) { v.SetText(IDC_Enum2, "65537"); },
       [](const Edited& e) { EXPECT_EQ(LoadID3v2(e.after).Track, 1); }},
      {"LongTitleCutForID3v1Only", TaggedFile(),
       [&](FakeView& v) {
         v.SetText(IDC_ETitle1, title40);
         v.SetText(IDC_ETitle2, title40);
       },
       [&](const Edited& e) {
         // The same 40 characters go into both titles; the ID3v1 field has room for the first 30
         // and the ID3v2 frame for all of them.
         EXPECT_EQ(LoadID3v1(e.after).Title, title40.substr(0, 30));
         EXPECT_EQ(LoadID3v2(e.after).Title, title40);
       }},
      // Cut to 255 bytes before the trim: the blanks then go entirely.
      {"ID3v1TextCutTo255BeforeTrim", TaggedFile(),
       [](FakeView& v) { v.SetText(IDC_ETitle1, "abc" + std::string(300, ' ') + "d"); },
       [](const Edited& e) { EXPECT_EQ(LoadID3v1(e.after).Title, "abc"); }},
      {"NoGenreGives255", TaggedFile(), [](FakeView& v) { v.SetSelection(IDC_CBGenre1, -1); },
       [](const Edited& e) { EXPECT_EQ(ByteFromEnd(e.after, 1), 255); }},
      {"GenreSelected", TaggedFile(), [](FakeView& v) { v.SetSelection(IDC_CBGenre1, 8); },
       [](const Edited& e) { EXPECT_EQ(ByteFromEnd(e.after, 1), 8); }},
      {"TwoLineComment", TaggedFile(),
       [](FakeView& v) { v.SetText(IDC_MComment2, "first line\r\nsecond line"); },
       [](const Edited& e) { EXPECT_EQ(LoadID3v2(e.after).Comment, "first line\r\nsecond line"); }},
      {"EveryID3v2Field", TaggedFile(),
       [](FakeView& v) {
         v.SetText(IDC_ETitle2, " T ");
         v.SetText(IDC_EArtist2, "Ar");
         v.SetText(IDC_EAlbum2, "Al");
         v.SetText(IDC_EYear2, "2020");
         // A genre that is not in the list is allowed in ID3v2 and saved as typed, whereas ID3v1
         // can store only an index.
         v.SetText(IDC_CBGenre2, "Free Genre");
         v.SetText(IDC_EComposer2, "Co");
         v.SetText(IDC_EOArtist2, "La");
         v.SetText(IDC_ECopyright2, "Cp");
         v.SetText(IDC_EURL2, "http://u/");
         v.SetText(IDC_EEncoded2, "En");
       },
       [](const Edited& e) {
         TID3v2 t = LoadID3v2(e.after);
         // The outer blanks typed around the T are trimmed before the save.
         EXPECT_EQ(t.Title, "T");
         EXPECT_EQ(t.Artist, "Ar");
         EXPECT_EQ(t.Album, "Al");
         EXPECT_EQ(t.Year, "2020");
         EXPECT_EQ(t.Genre, "Free Genre");
         EXPECT_EQ(t.Composer, "Co");
         EXPECT_EQ(t.Language, "La");
         EXPECT_EQ(t.Copyright, "Cp");
         EXPECT_EQ(t.Url, "http://u/");
         EXPECT_EQ(t.EncodedBy, "En");
       }},
      {"EveryID3v1Field", TaggedFile(),
       [](FakeView& v) {
         v.SetText(IDC_ETitle1, "Ti ");
         v.SetText(IDC_EArtist1, "Ar");
         v.SetText(IDC_EAlbum1, "Al");
         // Five digits, one more than the year field holds; the last one is cut off and "2020" is
         // read back.
         v.SetText(IDC_EYear1, "20201");
         v.SetText(IDC_EComment1, "Cm");
         v.SetText(IDC_Enum1, "7");
       },
       [](const Edited& e) {
         TID3v1 t = LoadID3v1(e.after);
         EXPECT_EQ(t.Title, "Ti");
         EXPECT_EQ(t.Artist, "Ar");
         EXPECT_EQ(t.Album, "Al");
         EXPECT_EQ(t.Year, "2020");
         EXPECT_EQ(t.Comment, "Cm");
         EXPECT_EQ(t.Track, 7);
         // The genre was not edited: the selection made from the loaded tag goes back as the same
         // index.
         EXPECT_EQ(t.GenreIndex, 17);
       }},
      {"BothUntickedRemovesBoth", TaggedFile(),
       [](FakeView& v) {
         // An unticked box means that its tag is removed, whatever its inputs still show. With
         // both gone exactly the audio frames remain.
         v.SetChecked(IDC_CID3v1, false);
         v.SetChecked(IDC_CID3v2, false);
       },
       [](const Edited& e) { EXPECT_EQ(e.after, testing::CbrFrames(20).str()); }},
      {"BothUntickedOnBareFileKeepsContent", BareFile(), [](FakeView&) {},
       [](const Edited& e) { EXPECT_EQ(e.after, e.before); }},
      {"TickedID3v1OnBareFileAdds128Bytes", BareFile(),
       [](FakeView& v) {
         // The box is set without its click handler, so the inputs stay disabled. Update goes by
         // the box alone and still saves their texts.
         v.SetChecked(IDC_CID3v1, true);
         v.SetText(IDC_ETitle1, "New");
       },
       [](const Edited& e) {
         // The size is asserted first because the next line compares the start of the file, which
         // must be the old content with the tag put behind it.
         ASSERT_EQ(e.after.size(), e.before.size() + 128);
         EXPECT_EQ(e.after.substr(0, e.before.size()), e.before);
         EXPECT_EQ(LoadID3v1(e.after).Title, "New");
       }},
      // Text outside the code page: ID3v2 keeps it, ID3v1 gets one '?' per
      // character the code page lacks (Latin-1 letters it has).
      {"CyrillicAndCjkSavedUnchangedInID3v2", TaggedFile(),
       [](FakeView& v) {
         v.SetText(IDC_ETitle2, std::string(testing::kJapaneseTitle));
         v.SetText(IDC_EArtist2, std::string(testing::kCyrillicArtist));
         v.SetText(IDC_EAlbum2, std::string(testing::kMixedAlbum));
         v.SetText(IDC_MComment2, std::string(testing::kTwoLineComment));
         v.SetText(IDC_EComposer2, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");
         v.SetText(IDC_ETitle1, std::string(testing::kJapaneseTitle));
         v.SetText(IDC_EArtist1, std::string(testing::kCyrillicArtist));
         v.SetText(IDC_EAlbum1, "Caf\xC3\xA9 " + std::string(testing::kMixedAlbum));
         v.SetText(IDC_EComment1, "M\xC3\xBCller \xE2\x82\xAC");
       },
       [](const Edited& e) {
         TID3v2 t = LoadID3v2(e.after);
         EXPECT_EQ(t.TitleUtf8(), testing::kJapaneseTitle);
         EXPECT_EQ(t.ArtistUtf8(), testing::kCyrillicArtist);
         EXPECT_EQ(t.AlbumUtf8(), testing::kMixedAlbum);
         EXPECT_EQ(t.CommentUtf8(), testing::kTwoLineComment);
         EXPECT_EQ(t.ComposerUtf8(), "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");
         EXPECT_EQ(t.YearUtf8(), "2004") << "a field not edited stays";
         TID3v1 t1 = LoadID3v1(e.after);
         EXPECT_EQ(t1.Title, "?????");
         EXPECT_EQ(t1.Artist, "???????????");
         EXPECT_EQ(t1.Album, "Caf\xE9 ?????? ??");
         // The euro sign is three bytes in UTF-8 and the single byte 80 in code page 1252, so it
         // is kept and not replaced by a question mark.
         EXPECT_EQ(t1.Comment, "M\xFCller \x80");
       }},
      // Opened and saved without an edit, the Unicode texts stay as they were.
      {"UnicodeTextsKeptWithoutEdits", testing::UnicodeTaggedFile(), [](FakeView&) {},
       [](const Edited& e) {
         TID3v2 before = LoadID3v2(e.before), after = LoadID3v2(e.after);
         EXPECT_EQ(after.TitleUtf8(), testing::kJapaneseTitle);
         EXPECT_EQ(after.ArtistUtf8(), testing::kCyrillicArtist);
         EXPECT_EQ(after.AlbumUtf8(), testing::kMixedAlbum);
         EXPECT_EQ(after.CommentUtf8(), testing::kTwoLineComment);
         EXPECT_EQ(after.TrackTextUtf8(), before.TrackTextUtf8());
         TID3v1 t1 = LoadID3v1(e.after);
         // The byte E9 became UTF-8 for the window and comes back as E9, so showing a text and
         // saving it again loses nothing that the code page has.
         EXPECT_EQ(t1.Title, "Caf\xE9");
         EXPECT_EQ(t1.Artist, "M\xFCller");
       }},
      {"TickedID3v2OnBareFileAddsTag", BareFile(),
       [](FakeView& v) {
         v.SetChecked(IDC_CID3v2, true);
         v.SetText(IDC_ETitle2, "New");
       },
       [](const Edited& e) {
         TID3v2 t = LoadID3v2(e.after);
         EXPECT_TRUE(t.Present);
         EXPECT_EQ(t.Title, "New");
         // TagSize counts the whole tag with its header, so it is also the offset at which the
         // audio starts. The audio must be the old file, byte for byte.
         EXPECT_EQ(e.after.substr(static_cast<size_t>(t.TagSize)), e.before);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edited e;
    RunUpdate(c.content, c.edit, e);
    EXPECT_TRUE(e.view.errors.empty());
    // Closing exactly once is the sign of a finished save; a refused or failed one leaves the
    // count at 0.
    EXPECT_EQ(e.view.closed, 1);
    c.check(e);
  }
}

// The tag of `content`: its version and its frames, whole.
struct FramesAndAudio {
  // Stays 0 when the content does not begin with an ID3v2 tag.
  unsigned major = 0;
  std::vector<TagFrame> frames;
  std::string audio;  // what follows the tag
};

FramesAndAudio Split(const std::string& content) {
  FramesAndAudio out;
  // Content shorter than three bytes also compares unequal here, so the header bytes are indexed
  // only after the mark was found.
  if (content.compare(0, 3, "ID3") != 0) {
    out.audio = content;
    return out;
  }
  out.major = static_cast<unsigned char>(content[3]);
  const unsigned flags = static_cast<unsigned char>(content[5]);
  uint32_t size = 0;
  // The size has seven bits in each of its four bytes, the highest first: 00 00 02 01 is 2 * 128 +
  // 1 = 257. It leaves out the ten bytes of the header, hence the 10 added below.
  for (int i = 6; i < 10; ++i) size = size << 7 | static_cast<unsigned char>(content[i]);
  // The flags are handed on because an extended header, flag 0x40, lies before the first frame and
  // has to be skipped.
  out.frames = ReadWholeFrames(std::string_view(content).substr(10, size),
                               static_cast<uint8_t>(out.major), static_cast<uint8_t>(flags));
  out.audio = content.substr(10 + size);
  return out;
}

// Gives for example "TIT2(5) TPE1(7) ", with the size of each content in bytes, so that a failure
// shows which frame was lost or changed its length.
std::string Ids(const std::vector<TagFrame>& frames) {
  std::string ids;
  for (const TagFrame& f : frames) ids += f.Id + "(" + std::to_string(f.Content.size()) + ") ";
  return ids;
}

// Tags that real files have, through the window: Update without an edit
// leaves every frame as it was; with only the title edited, only the title
// frame differs; the audio stays in both.
TEST(UpdateClick, UneditedFramesStayWhateverTheTagHolds) {
  const std::string audio = BareFile();
  // The size in the header covers the 64 zero bytes of padding as well. If it covered the body
  // only, Split would count the padding as audio and the comparisons of the audio would fail.
  auto tag = [](unsigned major, unsigned flags, const Bytes& body) {
    return Bytes()
        .id3v2Header(major, 0, flags, static_cast<uint32_t>(body.size() + 64))
        .append(body)
        .zeros(64)
        .str();
  };
  const Bytes titled = Bytes()
                           .frame("TIT2", Bytes::Latin1Text("Song"))
                           .frame("TPE1", Bytes::Latin1Text("Artist"))
                           .frame("TALB", Bytes::Latin1Text("Album"));
  // The two extended headers differ in more than the version. In ID3v2.3 the size leaves out its
  // own four bytes, so 6 means two flag bytes and four for the padding size. In ID3v2.4 it counts
  // them, so 6 means the size itself, one count byte and one flag byte. Taking one for the other
  // would start reading frames at the wrong place.
  struct Case {
    const char* name;
    std::string tag;
  } cases[] = {
      {"ExtendedHeaderV23",
       tag(3, 0x40, Bytes().be32(6).u8({0, 0}).be32(0).append(titled))},
      {"ExtendedHeaderV24",
       tag(4, 0x40,
           Bytes()
               .syncsafe(6)
               .u8({1, 0})
               .frame4("TIT2", Bytes::Latin1Text("Song"))
               .frame4("TPE1", Bytes::Latin1Text("Artist"))
               .frame4("TALB", Bytes::Latin1Text("Album")))},
      {"CommentOf1205Bytes",
       tag(3, 0, Bytes(titled).frame("COMM", Bytes().u8(0).ascii("eng").u8(0).fill(1205, 'c')))},
      {"GenreRockLive", tag(3, 0, Bytes(titled).frame("TCON", Bytes::Latin1Text("Rock (Live)")))},
      {"GenreReference", tag(3, 0, Bytes(titled).frame("TCON", Bytes::Latin1Text("(17)")))},
      {"CommentThenITunNorm",
       tag(3, 0,
           Bytes(titled)
               .frame("COMM", Bytes().u8(0).ascii("eng").u8(0).ascii("My comment"))
               .frame("COMM", Bytes().u8(0).ascii("eng").ascii("iTunNORM").u8(0).ascii(
                                  " 000001A0 00000190 00000BB8 00000BB8")))},
      {"TrackOfTwelve", tag(3, 0, Bytes(titled).frame("TRCK", Bytes::Latin1Text("3/12")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FramesAndAudio before = Split(c.tag + audio);
    // Two empty lists would compare equal below and prove nothing, so the reader must have found
    // frames in the input first.
    ASSERT_FALSE(before.frames.empty());

    Edited unedited;
    RunUpdate(c.tag + audio, [](FakeView&) {}, unedited);
    EXPECT_TRUE(unedited.view.errors.empty());
    const FramesAndAudio same = Split(unedited.after);
    // An ID3v2.3 or ID3v2.4 tag keeps its version when saved; only the ID3v2.2 tag of the next
    // test is converted.
    EXPECT_EQ(same.major, before.major);
    EXPECT_TRUE(same.frames == before.frames) << Ids(before.frames) << "\n" << Ids(same.frames);
    EXPECT_EQ(same.audio, audio);

    Edited titled_edit;
    RunUpdate(c.tag + audio, [](FakeView& v) { v.SetText(IDC_ETitle2, "New title"); }, titled_edit);
    const FramesAndAudio edited = Split(titled_edit.after);
    // The loop uses one index for both lists, so their lengths have to agree before it. Comparing
    // by position also pins the order of the frames.
    ASSERT_EQ(edited.frames.size(), before.frames.size()) << Ids(edited.frames);
    for (size_t i = 0; i < before.frames.size(); ++i) {
      SCOPED_TRACE(before.frames[i].Id);
      if (before.frames[i].Id == "TIT2") {
        EXPECT_EQ(edited.frames[i].Content, Bytes::Latin1Text("New title").str());
      } else {
        EXPECT_TRUE(edited.frames[i] == before.frames[i]);
      }
    }
    EXPECT_EQ(edited.audio, audio);
  }
}

// An ID3v2.2 tag with frames that ID3v2.3 has no place for: the window asks
// before they are dropped, and a No writes nothing.
TEST(UpdateClick, AsksBeforeDroppingId3v22Frames) {
  // The header gives a size of 60, so the tag is padded to 10 + 60 = 70 bytes and the audio starts
  // right there. TT2 has a counterpart in ID3v2.3; CRM has none.
  const std::string content =
      Bytes()
          .id3v2Header(2, 0, 0, 60)
          .frame2("TT2", Bytes::Latin1Text("Song"))
          .frame2("CRM", Bytes().ascii("o").u8(0).ascii("x").u8(0).ascii("enc"))
          .padTo(70)
          .str() +
      BareFile();
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    Edited e;
    // The answer has to be in place before the run, because the question comes up within the click
    // on Update.
    e.view.answer_yes = yes;
    RunUpdate(content, [](FakeView&) {}, e);
    ASSERT_EQ(e.view.questions.size(), 1u);
    EXPECT_NE(e.view.questions[0].text.find(u"CRM"), std::u16string::npos);
    if (!yes) {
      // After a No the file is the same to the byte and the window stays open, so the user can
      // still cancel or change something.
      EXPECT_EQ(e.after, content);
      EXPECT_EQ(e.view.closed, 0);
      continue;
    }
    const FramesAndAudio after = Split(e.after);
    // Saving turns the ID3v2.2 tag into ID3v2.3: TT2 returns as TIT2 and CRM is gone, as the
    // question said.
    EXPECT_EQ(after.major, 3u);
    ASSERT_EQ(after.frames.size(), 1u);
    EXPECT_EQ(after.frames[0].Id, "TIT2");
    EXPECT_EQ(e.view.closed, 1);
  }
}

TEST(UpdateClick, BadID3v1TrackStopsBeforeWriting) {
  // What the ID3v1 track does not accept: nothing, letters, a fraction, a blank after the digits
  // and a number beyond 32 bits. A blank before the number is fine, as the hexadecimal case above
  // shows. The ID3v2 track is more lenient: there a text that is no number leaves the loaded value
  // and the save goes on.
  struct Case {
    const char* text;
  } cases[] = {{""}, {"abc"}, {"3/12"}, {"12 "}, {"99999999999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Edited e;
    RunUpdate(
        TaggedFile(),
        [&](FakeView& v) {
          v.SetText(IDC_Enum1, c.text);
          v.SetText(IDC_ETitle1, "changed");
          // With this box off a save would remove the ID3v2 tag. The unchanged file thus shows
          // that the track is checked before either tag is touched, not just before the ID3v1 one.
          v.SetChecked(IDC_CID3v2, false);
        },
        e);
    EXPECT_EQ(e.after, e.before);
    EXPECT_EQ(e.view.closed, 0);
    ASSERT_EQ(e.view.errors.size(), 1u);
    EXPECT_EQ(e.view.errors[0].caption, u"Lirobox Lirotag");
    EXPECT_EQ(e.view.errors[0].text, u"'" + U16(c.text) + u"' is not a valid integer value.");
    // The window keeps what the user typed.
    EXPECT_EQ(e.view.Text(IDC_ETitle1), "changed");
  }
}

TEST(UpdateClick, ThePanelsPlayerReadsItsTitlesAgainAfterASave) {
  // The panel starts the editor with the entry's remote name alone; a user
  // starts it with the program's name first. Only a save started from the
  // panel asks the player, once, and a save that wrote nothing does not.
  struct Case {
    const char* name;
    bool fromPanel;
    bool writable;
    int asked;
  } cases[] = {{"from the panel", true, true, 1},
               {"from a shell", false, true, 0},
               {"from the panel, nothing written", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("a.mp3");
    WriteAll(path, TaggedFile());
    FakeView view;
    TForm1 form(view, c.fromPanel ? "\\" + path : "\"C:\\tools\\lirotag.exe\" " + path);
    form.FormCreate();
    view.SetText(IDC_ETitle2, "New title");
    // Not a read-only file but one deleted after it was loaded: the window opens normally and only
    // the save finds nothing to write to.
    if (!c.writable) std::filesystem::remove(path);
    form.UpdateClick();
    EXPECT_EQ(view.titlesAsked, c.asked);
  }
  // Most tests in this file use the leading backslash and so count as started by the panel; the
  // fake view merely counts the request. A quoted program name and an empty command line do not
  // count.
  EXPECT_TRUE(StartedByPanel("\\C:\\a.mp3"));
  EXPECT_FALSE(StartedByPanel("\"C:\\lirotag.exe\" C:\\a.mp3"));
  EXPECT_FALSE(StartedByPanel(""));
}

TEST(UpdateClick, BadTrackCorrectedThenUpdateWrites) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  WriteAll(path, TaggedFile());
  FakeView view;
  TForm1 form(view, "\\" + path);
  form.FormCreate();
  view.SetText(IDC_Enum1, "");
  form.UpdateClick();
  // The refused click must have left the window open, or the second click would be made on a
  // finished form.
  ASSERT_EQ(view.closed, 0);
  view.SetText(IDC_Enum1, "9");
  // The same form is used again: a refused Update leaves nothing behind that would block or spoil
  // the next one.
  form.UpdateClick();
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(LoadID3v1(ReadAll(path)).Track, 9);
}

TEST(CancelClick, LeavesFileUnchanged) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  WriteAll(path, TaggedFile());
  FakeView view;
  TForm1 form(view, "\\" + path);
  form.FormCreate();
  view.SetText(IDC_ETitle1, "changed");
  view.SetText(IDC_ETitle2, "changed");
  view.SetChecked(IDC_CID3v1, false);
  // The copy is part of the test because it alters many inputs at once; like the edits before it,
  // it must stay in the window.
  form.Button1Click();
  form.CancelClick();
  EXPECT_EQ(view.closed, 1);
  // TaggedFile builds the same bytes at each call, so a fresh one serves as the original.
  EXPECT_EQ(ReadAll(path), TaggedFile());
}

// A failed write is reported and the window stays, for another try or Cancel.
// The fault seam fails the k-th file operation of the click, for every k up
// to the first that no longer fires: each click either closes the window with
// the file written as asked, or keeps the window with an error box, and then
// a second click finishes the job.
TEST(UpdateClick, FailedWriteShowsErrorAndKeepsWindow) {
  struct Case {
    const char* name;
    bool keep1, keep2;
  } cases[] = {
      {"SaveBoth", true, true},
      {"RemoveBoth", false, false},
      {"SaveID3v1RemoveID3v2", true, false},
      {"RemoveID3v1SaveID3v2", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int failures = 0;
    // The loop normally ends at the break, with the first k that is larger than the number of file
    // operations in the click; 200 is only an upper bound.
    for (int k = 1; k < 200; ++k) {
      SCOPED_TRACE(k);
      // Each k gets a new folder and file, so that nothing a failed write left behind reaches the
      // next round.
      TempDir dir;
      std::string path = dir.File("a.mp3");
      WriteAll(path, TaggedFile());
      FakeView view;
      TForm1 form(view, "\\" + path);
      form.FormCreate();
      view.SetChecked(IDC_CID3v1, c.keep1);
      view.SetChecked(IDC_CID3v2, c.keep2);
      view.SetText(IDC_ETitle2, "New title");
      // Armed only now, after the file was written and loaded, so that k counts the operations of
      // the click alone.
      fault::Arm(k);
      form.UpdateClick();
      bool fired = fault::Fired();
      // Disarmed before anything else touches the file, so that the second click and the reading
      // below run without a fault.
      fault::Disarm();
      if (!fired) {
        // Past the last operation: a clean run.
        EXPECT_EQ(view.closed, 1);
        EXPECT_TRUE(view.errors.empty());
        break;
      }
      // A fault that fired need not be visible: some operations may fail without harm to the
      // result, and then the window closes with no error box. Both outcomes are allowed, but a box
      // and a closed window together are not.
      if (view.closed == 0) {
        ++failures;
        ASSERT_EQ(view.errors.size(), 1u);
        EXPECT_EQ(view.errors[0].caption, u"Error");
        EXPECT_NE(view.errors[0].text.find(U16(path)), std::u16string::npos);
        EXPECT_TRUE(view.errors[0].text.find(u"ID3v1") != std::u16string::npos ||
                    view.errors[0].text.find(u"ID3v2") != std::u16string::npos);
        // A second press, with the file layer healthy again, finishes the job.
        form.UpdateClick();
        // The first click may have finished one tag and failed at the other, so Update has to work
        // on a file that is already half changed: saving or removing a tag a second time must
        // succeed.
        EXPECT_EQ(view.closed, 1) << Narrow(view.errors.back().text)
                                  << "\nfiles: " << Listing(dir.Path());
      } else {
        EXPECT_TRUE(view.errors.empty());
      }
      // Once the window closes, the file is as the check boxes asked.
      ASSERT_EQ(view.closed, 1);
      std::string after = ReadAll(path);
      // Present is compared with the check box, so this covers a tag that should have gone as well
      // as one that should have stayed.
      EXPECT_EQ(LoadID3v1(after).Present, c.keep1);
      EXPECT_EQ(LoadID3v2(after).Present, c.keep2);
    }
    // At least one fault must have reached the user. If every failure were swallowed, the loop
    // would only see closed windows and could miss that no error is reported.
    EXPECT_GT(failures, 0);
  }
}

TEST(UpdateClick, FirstOperationFailingNamesTheID3v1Tag) {
  TempDir dir;
  std::string path = dir.File("a.mp3");
  WriteAll(path, TaggedFile());
  FakeView view;
  TForm1 form(view, "\\" + path);
  form.FormCreate();
  // The first file operation of the click belongs to the ID3v1 tag, so this test also fixes the
  // order in which Update handles the two tags.
  fault::Arm(1);
  form.UpdateClick();
  fault::Disarm();
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].text, u"Could not write the ID3v1 tag to " + U16(path));
  EXPECT_EQ(view.closed, 0);
}

}  // namespace
}  // namespace lirobox
