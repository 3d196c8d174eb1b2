// The frame walk of an ID3v2 tag, shared by the reader and the writer.
#include "metadata/id3v2_frames.h"

#include <algorithm>
#include <array>

#include "base/file_io.h"

#include "metadata/id3v2.h"

namespace lirobox {

// Finds the frames of an ID3v2 tag, unwraps their data and turns frames back into bytes. Tag bytes
// come through one Read interface, from a buffered file or from memory. ListFrames takes its start
// from FirstFrame and lets WalkFrames step from header to header; the offsets it returns fit only
// the body that was walked. Unsynchronisation of ID3v2.2 and ID3v2.3 must therefore be undone
// before the walk, while that of ID3v2.4 is undone frame by frame afterwards, in
// UnflaggedFrameData.
bool FileTagBody::Read(int64_t position, int64_t n, std::string& out) {
  out.clear();
  if (position < 0 || n < 0) return false;
  Window* w = head_.Holds(position, n) ? &head_ : &recent_;
  if (!w->Holds(position, n)) {
    // A read at 0 fills head_ while it is empty. Later misses go to recent_, even one at 0 that
    // wants more than head_ holds.
    w = position == 0 && head_.length == 0 ? &head_ : &recent_;
    // In a body of 10000 bytes, a request for 10 bytes at 9000 loads 1000. Past the body's end the
    // inner minimum is negative, so n wins.
    const int64_t want = std::max(n, std::min(kTagBufferSize, body_size_ - position));
    w->bytes.resize(static_cast<size_t>(want));
    w->start = position;
    // The length stays 0 until the read succeeds, so a failed read leaves no window that claims
    // bytes it does not have.
    w->length = 0;
    const int64_t got = file_.ReadAt(kTagHeaderSize + position, w->bytes.data(), want);
    if (got < 0) return false;
    w->length = got;
  }
  // A file that ends early gives fewer than n bytes, down to none, and still true. Callers have to
  // check the size of `out`.
  const int64_t have = std::clamp<int64_t>(w->length - (position - w->start), 0, n);
  out.assign(w->bytes.data() + (position - w->start), static_cast<size_t>(have));
  return true;
}

FileTagFrames::FileTagFrames(File& file, int64_t body_size, uint8_t major, uint8_t tag_flags)
    : file_(file, body_size) {
  if ((tag_flags & kTagUnsynchronisation) == 0 || major >= 4) return;
  std::string raw;
  if (!file_.Read(0, body_size, raw)) {
    ready_ = false;
    return;
  }
  resynchronised_ = Resynchronise(raw);
  // memory_ only views resynchronised_, so the string must be filled first and left alone
  // afterwards. A copied object would view the other object's string, which is why copying is
  // deleted.
  memory_.emplace(resynchronised_);
}

bool TagBodyInMemory::Read(int64_t position, int64_t n, std::string& out) {
  out.clear();
  if (position < 0 || n < 0) return false;
  // substr throws for a start past the end, hence the test; it shortens an overlong count by
  // itself.
  if (position < Size()) out.assign(body_.substr(static_cast<size_t>(position), static_cast<size_t>(n)));
  return true;
}

namespace {

uint32_t BigEndian(std::string_view b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Where the first frame begins: past the extended header when the tag has
// one and its size fits the body, else at 0.
int64_t FirstFrame(TagBodyBytes& body, uint8_t major, uint8_t tag_flags) {
  if ((tag_flags & kTagExtendedHeader) == 0 || (major != 3 && major != 4)) return 0;
  std::string b;
  if (!body.Read(0, 4, b) || b.size() < 4) return 0;
  int64_t size = 0;
  if (major == 3) {
    // A stored 6 gives 10. The sum is 64 bits wide so that FFFFFFFF does not wrap round to 3 and
    // pass the size check below.
    size = 4 + int64_t{BigEndian(b, 0, 4)};  // the size does not count itself
  } else {
    size = *DecodeSyncSafe(reinterpret_cast<const unsigned char*>(b.data()), HeaderRules::Loose);
    if (size < 6) return 0;
  }
  return size <= body.Size() ? size : 0;
}

struct Walk {
  std::vector<FramePlace> frames;
  bool clean = true;  // ended at padding or at the end, not at bytes that are no frame
};

// Walks once under one reading of the ID3v2.4 sizes. It judges nothing beyond `clean`, which
// ListFrames uses to compare two readings.
Walk WalkFrames(TagBodyBytes& body, uint8_t major, int64_t start, bool plain_v4_sizes) {
  Walk w;
  const int header_size = FrameHeaderSize(major);
  const int id_size = FrameIdSize(major);
  std::string h;
  int64_t position = start;
  // Each round advances by at least a header, so frames of size 0 cannot stall the loop. A
  // remainder too short for a header ends the walk with `clean` still true.
  while (position + header_size <= body.Size()) {
    if (!body.Read(position, header_size, h) || h.size() < static_cast<size_t>(header_size)) break;
    if (h[0] == 0) break;  // padding
    if (!IsCapital(h[0])) {
      w.clean = false;
      break;
    }
    FramePlace f;
    f.Header.IdSize = static_cast<uint8_t>(id_size);
    std::copy_n(h.begin(), id_size, f.Header.IdBytes.begin());
    if (major == 2) {
      f.Header.Size = BigEndian(h, 3, 3);
    } else if (major == 4 && !plain_v4_sizes) {
      const auto* b = reinterpret_cast<const unsigned char*>(h.data() + 4);
      // A size byte with its top bit set is no 7-bit byte: the sizes may be
      // plain numbers.
      if (((b[0] | b[1] | b[2] | b[3]) & 0x80) != 0) w.clean = false;
      f.Header.Size = *DecodeSyncSafe(b, HeaderRules::Loose);
    } else {
      f.Header.Size = BigEndian(h, 4, 4);
    }
    if (major != 2) {
      f.Header.StatusFlags = static_cast<uint8_t>(h[8]);
      f.Header.FormatFlags = static_cast<uint8_t>(h[9]);
    }
    f.ContentStart = position + header_size;
    // The sum is 64 bits wide, so a huge size cannot wrap. Such a frame is listed but ends the
    // walk, since no next header can be located; it is therefore the last one in the list.
    if (f.ContentStart + int64_t{f.Header.Size} > body.Size()) {
      f.PastTheEnd = true;
      w.frames.push_back(f);
      w.clean = false;
      break;
    }
    w.frames.push_back(f);
    position = f.ContentStart + f.Header.Size;
  }
  return w;
}

size_t WholeFrames(const Walk& w) {
  return static_cast<size_t>(std::count_if(w.frames.begin(), w.frames.end(),
                                           [](const FramePlace& f) { return !f.PastTheEnd; }));
}

}  // namespace

std::vector<FramePlace> ListFrames(TagBodyBytes& body, uint8_t major, uint8_t tag_flags) {
  const int64_t start = FirstFrame(body, major, tag_flags);
  Walk w = WalkFrames(body, major, start, false);
  if (major == 4 && !w.clean) {
    // The size bytes 00 00 01 00 mean 128 as 7-bit bytes but 256 as a plain number. If 256 was
    // meant, the first walk lands inside the content and usually stops there unclean, so the
    // second walk gets its chance.
    Walk plain = WalkFrames(body, major, start, true);
    // On a tie the plain reading wins only if it ended cleanly; with more whole frames it wins
    // regardless.
    if ((plain.clean && WholeFrames(plain) >= WholeFrames(w)) || WholeFrames(plain) > WholeFrames(w)) {
      return std::move(plain.frames);
    }
  }
  return std::move(w.frames);
}

std::string Resynchronise(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    // Only one 00 is dropped per FF: FF 00 00 becomes FF 00. An FF at the very end stays, so the
    // first bytes of a content give the first bytes of its result.
    if (bytes[i] == '\xFF' && i + 1 < bytes.size() && bytes[i + 1] == 0) ++i;
  }
  return out;
}

std::optional<std::string> UnflaggedFrameData(const FrameHeader& header, std::string_view content,
                                     uint8_t major, uint8_t tag_flags) {
  const uint8_t f = header.FormatFlags;
  auto skip = [&content](size_t n) { content.remove_prefix(std::min(n, content.size())); };
  // The tag's unsynchronisation flag is not looked at here, because an ID3v2.3 body is
  // resynchronised whole before its frames are listed.
  if (major == 3) {
    if (f & (kFrameV3Compression | kFrameV3Encryption)) return std::nullopt;
    if (f & kFrameV3Grouping) skip(1);
    return std::string(content);
  }
  if (major == 4) {
    // Bit 7 is no ID3v2.4 flag; the frame is not read either.
    if (f & (kFrameV3Compression | kFrameV4Compression | kFrameV4Encryption)) return std::nullopt;
    // The grouping byte comes before the four length bytes, and both go before resynchronising.
    // `skip` stops at the end of a short content.
    if (f & kFrameV4Grouping) skip(1);
    if (f & kFrameV4DataLengthIndicator) skip(4);
    if ((f & kFrameV4Unsynchronisation) || (tag_flags & kTagUnsynchronisation)) {
      return Resynchronise(content);
    }
  }
  return std::string(content);
}

std::string DescriptionOf(std::string_view data, size_t skip) {
  if (data.size() < 1 + skip) return {};
  const char encoding = data[0];
  std::string_view rest = data.substr(1 + skip);
  size_t end = rest.size();
  if (encoding == 1 || encoding == 2) {
    // The step of 2 keeps to whole UTF-16 units: in 41 00 00 01 the two zeros belong to different
    // characters and end nothing. Without a terminator the description is all of the rest.
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
      if (rest[i] == 0 && rest[i + 1] == 0) {
        end = i;
        break;
      }
    }
  } else {
    end = std::min(end, rest.find('\0'));
  }
  // The encoding byte goes back in front, without the skipped bytes between, so that DecodeText
  // still gets it with the text.
  std::string text(1, encoding);
  text.append(rest.substr(0, end));
  return DecodeText(text, TextForms::Utf8Only).Utf8;
}

bool CommentChoice::Offer(std::string_view data) {
  if (data.empty() || static_cast<unsigned char>(data[0]) > 3) return false;
  const std::string description = CommentDescription(data);
  int rank = description.empty() ? 0 : description.rfind("iTun", 0) == 0 ? 2 : 1;
  // An equal rank loses, so the first of its kind stays chosen. Offering "iTunNORM", "note", an
  // empty description and "other" returns false, true, true, false; the caller has to replace its
  // earlier pick on each true.
  if (rank >= rank_ || rank == 2) return false;
  rank_ = rank;
  return true;
}

std::vector<TagFrame> ReadWholeFrames(std::string_view body, uint8_t major, uint8_t tag_flags) {
  std::string resynchronised;
  if ((tag_flags & kTagUnsynchronisation) && major < 4) {
    resynchronised = Resynchronise(body);
    // From here on `body` views the local string, and the offsets from ListFrames count in it. The
    // contents are copied out below, so nothing returned refers to it.
    body = resynchronised;
  }
  TagBodyInMemory bytes(body);
  std::vector<TagFrame> frames;
  for (const FramePlace& p : ListFrames(bytes, major, tag_flags)) {
    if (p.PastTheEnd) break;
    TagFrame f;
    f.Id = std::string(p.Header.Id());
    f.StatusFlags = p.Header.StatusFlags;
    f.FormatFlags = p.Header.FormatFlags;
    if (major == 4 && (tag_flags & kTagUnsynchronisation)) f.FormatFlags |= kFrameV4Unsynchronisation;
    f.Content.assign(body.substr(static_cast<size_t>(p.ContentStart), p.Header.Size));
    frames.push_back(std::move(f));
  }
  return frames;
}

namespace {

// ID3v2.2 ids and their ID3v2.3 forms; the content stays as it is. iTunes'
// own ID3v2.2 frames (compilation, sort orders) get the ids it uses in
// ID3v2.3.
constexpr std::array<std::pair<std::string_view, std::string_view>, 67> kV22Ids = {{
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"},
    {"EQU", "EQUA"}, {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"},
    {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"},
    {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"},
    {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"},
    {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"},
    {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"},
    {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"},
    {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"},
    {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
    {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSP", "TSOP"}, {"TSA", "TSOA"}, {"TS2", "TSO2"},
    {"TSC", "TSOC"}, {"PIC", "APIC"}
}};

}  // namespace

std::string MimeOfImageFormat(std::string_view format) {
  if (format == "JPG") return "image/jpeg";
  if (format == "PNG") return "image/png";
  std::string mime = "image/";
  for (char c : format) mime.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return mime;
}

// Looks at the id alone: V23FormOf can still return nothing for a "PIC" whose content is too
// short.
bool HasV23Form(std::string_view v22_id) {
  return std::any_of(kV22Ids.begin(), kV22Ids.end(),
                     [&](const auto& p) { return p.first == v22_id; });
}

std::optional<TagFrame> V23FormOf(const TagFrame& v22) {
  const auto it = std::find_if(kV22Ids.begin(), kV22Ids.end(),
                               [&](const auto& p) { return p.first == v22.Id; });
  if (it == kV22Ids.end()) return std::nullopt;
  TagFrame f;
  f.Id = std::string(it->second);
  if (v22.Id != "PIC") {
    f.Content = v22.Content;
    return f;
  }
  // PIC: encoding, image format (3 bytes), picture type, description, data.
  // APIC: encoding, MIME type and its 00, picture type, description, data.
  if (v22.Content.size() < 5) return std::nullopt;
  f.Content.push_back(v22.Content[0]);
  f.Content += MimeOfImageFormat(std::string_view(v22.Content).substr(1, 3));
  f.Content.push_back('\0');
  // Copies from the picture type on. 00 "JPG" 03 becomes 00 "image/jpeg" 00 03, with the
  // description and data following unchanged.
  f.Content.append(v22.Content, 4, std::string::npos);
  return f;
}

// Flag bytes are written as they stand, so flags from another major version must be converted
// beforehand.
std::string RenderFrames(const std::vector<TagFrame>& frames, uint8_t major) {
  std::string out;
  size_t total = 0;
  for (const TagFrame& f : frames) total += 10 + f.Content.size();
  out.reserve(total);
  for (const TagFrame& f : frames) {
    out += RenderFrameHeader(
        MakeFrameHeader(f.Id, static_cast<uint32_t>(f.Content.size()), f.StatusFlags, f.FormatFlags),
        major);
    out += f.Content;
  }
  return out;
}

}  // namespace lirobox
