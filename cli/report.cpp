/*
 * Turns the analysis of one file into the text for standard output and the message for standard
 * error. ProcessFile drives it: it analyses the path, notes whether that loaded, has FormatResult
 * pick the JSON, length or report writer, and catches exceptions at the end. The JSON writer nests
 * JsonObject values that quote through JsonString or JsonUtf8String, while the report writer
 * builds labelled lines through the Display functions. The text form chooses in both between the
 * ANSI bytes and UTF-8. Nothing is shared between calls except the code page behind the
 * conversions.
 */
#include "cli/report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "base/codepage.h"
#include "metadata/id3v2_pictures.h"

namespace lirobox {
namespace {

const char* Bool(bool v) { return v ? "true" : "false"; }

// The path as FormatJson and FormatLength write it: the form it was given
// in, except that the ANSI form of the Windows build wants the ANSI path.
std::string OutputPath(const std::string& path, TextForm texts) {
#ifdef _WIN32
  // Only this build converts, because here paths are held in UTF-8; natively the path already is
  // the bytes it was given as.
  if (texts == TextForm::Ansi) return Utf8ToAnsi(path);
#endif
  (void)texts;
  return path;
}

// Builds one JSON object in the order the keys are added, with the texts in
// one form.
class JsonObject {
 public:
  explicit JsonObject(TextForm texts) : texts_(texts) {}

  // Single-byte text of the code page.
  JsonObject& Text(std::string_view key, std::string_view single_byte) {
    return Raw(key, texts_ == TextForm::Ansi ? JsonString(single_byte)
                                             : JsonUtf8String(AnsiToUtf8(single_byte)));
  }
  // A text the tag holds in both forms.
  JsonObject& Text(std::string_view key, std::string_view ansi, std::string_view utf8) {
    return Raw(key, texts_ == TextForm::Ansi ? JsonString(ansi) : JsonUtf8String(utf8));
  }
  JsonObject& Path(std::string_view key, const std::string& path) {
    const std::string out = OutputPath(path, texts_);
    // In the ANSI form each path byte becomes one code point, so a reader can get the exact bytes
    // back even when they are not valid UTF-8.
    return Raw(key, texts_ == TextForm::Ansi ? JsonString(out) : JsonUtf8String(out));
  }
  JsonObject& Int(std::string_view key, int64_t value) { return Raw(key, std::to_string(value)); }
  JsonObject& Flag(std::string_view key, bool value) { return Raw(key, Bool(value)); }
  JsonObject& Number(std::string_view key, double value) { return Raw(key, JsonNumber(value)); }
  JsonObject& Null(std::string_view key) { return Raw(key, "null"); }
  JsonObject& Object(std::string_view key, const JsonObject& value) {
    // The nested object is copied in as text, so it must be complete before this call; keys added
    // to it later do not reach the parent.
    return Raw(key, value.Str());
  }
  JsonObject& Array(std::string_view key, const std::vector<JsonObject>& items) {
    std::string value = "[";
    for (const JsonObject& item : items) {
      // Each item adds at least "{}", so a length above 1 means that something already follows the
      // bracket and a comma is due.
      if (value.size() > 1) value += ',';
      value += item.Str();
    }
    return Raw(key, value + "]");
  }
  std::string Str() const { return "{" + body_ + "}"; }

 private:
  // Every key passes through here, which keeps the commas right. The value must already be valid
  // JSON, as only the key is quoted, and a key added twice would appear twice.
  JsonObject& Raw(std::string_view key, const std::string& value) {
    if (!body_.empty()) body_ += ',';
    body_ += JsonString(key);
    body_ += ':';
    body_ += value;
    return *this;
  }
  TextForm texts_;
  std::string body_;
};

// Writes the low eight bits only, always as two digits: 0x0A gives "0a".
std::string Hex2(unsigned value) {
  static const char kDigits[] = "0123456789abcdef";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// The four ID bytes without trailing zero bytes ("" when there is none).
std::string_view VbrId(const VBRData& vbr) {
  // The view points into the VBRData, so it must not outlive it. Zero bytes in front of or between
  // other bytes stay.
  std::string_view id(vbr.ID.data(), vbr.ID.size());
  while (!id.empty() && id.back() == '\0') id.remove_suffix(1);
  return id;
}

void Line(std::string& out, std::string_view indent, std::string_view label,
          const std::string& value) {
  out += indent;
  out += label;
  out += ':';
  // An empty value leaves the label and colon without a trailing space.
  if (!value.empty()) {
    out += ' ';
    out += value;
  }
  out += '\n';
}

// "Front cover, image/jpeg, 12345 bytes, "description"" (no description
// part when there is none).
std::string PictureLine(const ShownPicture& p, TextForm texts) {
  std::string line = PictureTypeName(p.type);
  line += ", " + DisplayText(p.mime) + ", " + std::to_string(p.bytes) + " bytes";
  if (!p.description.empty()) {
    line += ", \"";
    // The description is kept in UTF-8 only, so the ANSI form is made by a trip through the code
    // page and shows no more than that page can hold.
    line += texts == TextForm::Ansi ? DisplayText(Utf8ToAnsi(p.description))
                                    : DisplayUtf8(p.description);
    line += '"';
  }
  return line;
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (char c : bytes) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and upset the range
    // tests below.
    unsigned char b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      out += "\\u00";
      out += Hex2(b);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string JsonUtf8String(std::string_view utf8) {
  // The trip through wide text replaces the ill-formed parts, so the second call takes the normal
  // way. The recursion ends only because WideToUtf8 returns well-formed text.
  if (!IsWellFormedUtf8(utf8)) return JsonUtf8String(WideToUtf8(Utf8ToWide(utf8)));
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += utf8[i];
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out += Hex2(b);
    } else if (b == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      // U+0080 to U+009F: C2 and the code point's own value (well-formed, so
      // a continuation byte follows).
      out += "\\u00";
      out += Hex2(static_cast<unsigned char>(utf8[++i]));
    } else {
      // Multi-byte characters pass through one byte at a time; their bytes are all 0x80 or higher,
      // so none is mistaken for a quote or a backslash.
      out += utf8[i];
    }
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  // JSON has no literal for NaN or infinity.
  if (!std::isfinite(value)) return "null";
  // In fixed notation the largest double has 309 digits before the point and the smallest ones
  // need somewhat over 320 decimals, so either fits.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) {
    std::snprintf(buf, sizeof buf, "%.17f", value);
    end = buf + std::char_traits<char>::length(buf);
  }
  std::string text(buf, end);
  size_t dot = text.find('.');
  // The shortest text of a whole number has no point, so one is added before the padding: 180
  // becomes "180.000000" and 2.5 becomes "2.500000", while 0.1234567 keeps its seven decimals.
  if (dot == std::string::npos) {
    dot = text.size();
    text += '.';
  }
  size_t decimals = text.size() - dot - 1;
  if (decimals < 6) text.append(6 - decimals, '0');
  return text;
}

namespace {

// Printable units are gathered and converted in runs, because the two halves of a surrogate pair
// only make a character when converted together. "A", a line feed and "B" give A\x0aB. A backslash
// in the text is not escaped, so the result is for reading and cannot be parsed back reliably.
std::string DisplayUnits(std::u16string_view units) {
  std::string out;
  std::u16string printable;  // the units since the last control character
  for (char16_t unit : units) {
    // C0 and C1 control characters (1252 maps five bytes to C1 ones).
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
      // The pending run must go out before the escape, or the characters would change order.
      out += WideToUtf8(printable);
      printable.clear();
      out += "\\x";
      out += Hex2(unit);
    } else {
      printable += unit;
    }
  }
  return out + WideToUtf8(printable);
}

}  // namespace

std::string DisplayText(std::string_view ansi) { return DisplayUnits(AnsiToWide(ansi)); }

std::string DisplayUtf8(std::string_view utf8) { return DisplayUnits(Utf8ToWide(utf8)); }

std::string DisplayPath(const std::string& path) {
#ifdef _WIN32
  return DisplayUtf8(path);
#else
  return path;
#endif
}

// The inner objects are finished first and then joined, since Object copies their text. Tag keys
// are written even when a part was not read, so a consumer should look at "loaded" and "present"
// before it trusts an empty text or a zero.
std::string FormatJson(const FileResult& r, TextForm texts) {
  const TID3v1& v1 = r.id3v1;
  const TID3v2& v2 = r.id3v2;
  const TMPEGaudio& m = r.mpeg;
  const FrameData& f = m.FirstFrame;

  JsonObject id3v1(texts);
  id3v1.Flag("loaded", r.id3v1_loaded)
      .Flag("present", v1.Present)
      .Int("version", v1.Version)
      .Text("title", v1.Title)
      .Text("artist", v1.Artist)
      .Text("album", v1.Album)
      .Text("year", v1.Year)
      .Text("comment", v1.Comment)
      .Int("track", v1.Track)
      .Int("genre_index", v1.GenreIndex);

  JsonObject id3v2(texts);
  id3v2.Flag("loaded", r.id3v2_loaded)
      .Flag("present", v2.Present)
      .Int("major_version", v2.MajorVersion)
      .Int("tag_size", v2.TagSize)
      .Text("title", v2.Title, v2.TitleUtf8())
      .Text("artist", v2.Artist, v2.ArtistUtf8())
      .Text("album", v2.Album, v2.AlbumUtf8())
      .Int("track", v2.Track)
      .Text("track_text", v2.TrackText, v2.TrackTextUtf8())
      .Text("year", v2.Year, v2.YearUtf8())
      .Text("genre", v2.Genre, v2.GenreUtf8())
      .Text("comment", v2.Comment, v2.CommentUtf8())
      .Text("composer", v2.Composer, v2.ComposerUtf8())
      .Text("encoded_by", v2.EncodedBy, v2.EncodedByUtf8())
      .Text("copyright", v2.Copyright, v2.CopyrightUtf8())
      .Text("language", v2.Language, v2.LanguageUtf8())
      .Text("url", v2.Url, v2.UrlUtf8());
  std::vector<JsonObject> pictures;
  for (const ShownPicture& p : r.pictures) {
    JsonObject picture(texts);
    picture.Int("type", p.type)
        .Text("mime", p.mime)
        .Text("description", Utf8ToAnsi(p.description), p.description)
        .Int("bytes", p.bytes);
    pictures.push_back(std::move(picture));
  }
  id3v2.Array("pictures", pictures);

  JsonObject vbr(texts);
  vbr.Flag("found", m.VBR.Found)
      .Text("id", VbrId(m.VBR))
      .Int("frames", m.VBR.Frames)
      .Int("bytes", m.VBR.Bytes)
      .Int("scale", m.VBR.Scale)
      .Text("vendor_id", m.VBR.VendorID);

  JsonObject mpeg(texts);
  mpeg.Flag("loaded", r.mpeg_loaded)
      .Int("file_size", m.FileSize)
      .Flag("found", f.Found)
      .Int("position", f.Position)
      .Int("frame_size", f.Size)
      .Text("version", m.Version())
      .Text("layer", m.Layer())
      .Text("channel_mode", m.ChannelMode())
      .Text("emphasis", m.Emphasis())
      .Int("sample_rate", m.SampleRate())
      .Int("bit_rate", m.BitRate())
      .Number("duration", m.Duration())
      .Flag("crc", f.CRCProtected)
      .Flag("copyright", f.CopyrightBit)
      .Flag("original", f.OriginalBit)
      .Flag("leading_zeros", f.LeadingZeros)
      .Object("vbr", vbr)
      .Text("tail_vendor_id", m.TailVendorID)
      .Int("encoder_id", m.EncoderID())
      .Text("encoder", m.Encoder());
  // Only with --exact; null when the frames could not be counted.
  if (r.exact_run && r.exact.Counted) {
    mpeg.Number("exact_length", r.exact.Seconds).Int("exact_frames", r.exact.Frames);
  } else if (r.exact_run) {
    mpeg.Null("exact_length").Null("exact_frames");
  }

  JsonObject file(texts);
  file.Path("path", r.path).Object("id3v1", id3v1).Object("id3v2", id3v2).Object("mpeg", mpeg);
  // Line feeds inside texts are escaped by the string writers, so this is the only one in the
  // output and each line is one whole object.
  return file.Str() + "\n";
}

std::string FormatReport(const FileResult& r, TextForm texts) {
  std::string out = DisplayPath(r.path) + "\n";

  const TID3v1& v1 = r.id3v1;
  if (!r.id3v1_loaded) {
    out += "ID3v1: not read\n";
  } else if (!v1.Present) {
    out += "ID3v1: none\n";
  } else {
    // Version counts from 1 while the printed minor number counts from 0, so 1 shows as 1.0 and 2
    // as 1.1.
    out += "ID3v1: version 1." + std::to_string(v1.Version - 1) + "\n";
    Line(out, "  ", "Title", DisplayText(v1.Title));
    Line(out, "  ", "Artist", DisplayText(v1.Artist));
    Line(out, "  ", "Album", DisplayText(v1.Album));
    Line(out, "  ", "Year", DisplayText(v1.Year));
    Line(out, "  ", "Comment", DisplayText(v1.Comment));
    Line(out, "  ", "Track", std::to_string(v1.Track));
    std::string genre = std::to_string(v1.GenreIndex);
    // The index comes from the file and may lie beyond the table, so the bound is tested before
    // the name is looked up.
    genre += v1.GenreIndex < kGenreCount ? " (" + std::string(GenreNames[v1.GenreIndex]) + ")"
                                         : " (none)";
    Line(out, "  ", "Genre", genre);
  }

  const TID3v2& v2 = r.id3v2;
  if (!r.id3v2_loaded) {
    out += "ID3v2: not read\n";
  } else if (!v2.Present) {
    out += "ID3v2: none\n";
  } else {
    out += "ID3v2: version 2." + std::to_string(v2.MajorVersion);
    // The version is tested before the size, so a tag of unknown version is reported as such even
    // when its size is 0. For versions 2 to 4, a size of 0 marks a tag that does not fit in the
    // file.
    if (v2.MajorVersion < 2 || v2.MajorVersion > 4) {
      out += ", unknown version (frames not read)\n";
    } else if (v2.TagSize == 0) {
      out += ", larger than the file (frames not read)\n";
    } else {
      out += ", " + std::to_string(v2.TagSize) + " bytes\n";
    }
    auto text = [texts](const std::string& ansi, const std::string& utf8) {
      return texts == TextForm::Ansi ? DisplayText(ansi) : DisplayUtf8(utf8);
    };
    Line(out, "  ", "Title", text(v2.Title, v2.TitleUtf8()));
    Line(out, "  ", "Artist", text(v2.Artist, v2.ArtistUtf8()));
    Line(out, "  ", "Album", text(v2.Album, v2.AlbumUtf8()));
    Line(out, "  ", "Track", std::to_string(v2.Track));
    Line(out, "  ", "Track text", text(v2.TrackText, v2.TrackTextUtf8()));
    Line(out, "  ", "Year", text(v2.Year, v2.YearUtf8()));
    Line(out, "  ", "Genre", text(v2.Genre, v2.GenreUtf8()));
    Line(out, "  ", "Comment", text(v2.Comment, v2.CommentUtf8()));
    Line(out, "  ", "Composer", text(v2.Composer, v2.ComposerUtf8()));
    Line(out, "  ", "Encoded by", text(v2.EncodedBy, v2.EncodedByUtf8()));
    Line(out, "  ", "Copyright", text(v2.Copyright, v2.CopyrightUtf8()));
    Line(out, "  ", "Language", text(v2.Language, v2.LanguageUtf8()));
    Line(out, "  ", "URL", text(v2.Url, v2.UrlUtf8()));
    for (const ShownPicture& p : r.pictures) Line(out, "  ", "Picture", PictureLine(p, texts));
  }

  // A frame that was found counts as read even when loading as a whole did not succeed.
  out += r.mpeg_loaded || r.mpeg.FirstFrame.Found ? "MPEG information:\n"
                                                   : "MPEG information (not read):\n";
  // The editor's lines; the texts from the file in them are written like a
  // tag text.
  for (const std::string& line : MpegInfoLines(r.mpeg)) {
    out += "  ";
    // These lines are single-byte text whatever the text form, so they go through the code page
    // here even in a Unicode report.
    out += DisplayText(line);
    out += '\n';
  }
  // Only with --exact, in the form of the Length line above.
  if (r.exact_run && r.exact.Counted) {
    out += "  Exact length: " + std::to_string(WholeSeconds(r.exact.Seconds)) + " seconds\n";
    out += "  Exact frames: " + std::to_string(r.exact.Frames) + "\n";
  } else if (r.exact_run) {
    // One line covers the failed count, where JSON writes two nulls.
    out += "  Exact length: unknown\n";
  }
  out += '\n';
  return out;
}

std::string FormatLength(const FileResult& r, TextForm texts) {
  // The path is written unescaped and may hold tabs itself; the number never does, so a reader
  // should split at the first tab.
  return std::to_string(WholeSeconds(r.mpeg.Duration())) + "\t" + OutputPath(r.path, texts) +
         "\n";
}

std::string FormatResult(const FileResult& result, OutputMode mode, TextForm texts) {
  switch (mode) {
    case OutputMode::Json: return FormatJson(result, texts);
    case OutputMode::Length: return FormatLength(result, texts);
    case OutputMode::Report: break;
  }
  // A regular file that did not load still gets its report, with the parts marked as not read.
  if (result.status.kind != PathKind::File) return {};
  return FormatReport(result, texts);
}

Outcome ProcessFile(const std::string& path, OutputMode mode, TextForm texts, bool exact) {
  Outcome o;
  try {
    FileResult r = AnalyseFile(path, mode, exact);
    o.loaded = Loaded(r, mode);
    o.output = FormatResult(r, mode, texts);
    if (!o.loaded) o.message = "liroinfo: " + DisplayPath(path) + ": " + FailureReason(r) + "\n";
  } catch (const std::exception& e) {
    // An exception while formatting comes after loaded was set, so everything is reset; otherwise
    // the file could count as loaded and carry an error message too.
    o = Outcome{};
    o.message = "liroinfo: " + DisplayPath(path) + ": " + e.what() + "\n";
  }
  return o;
}

}  // namespace lirobox
