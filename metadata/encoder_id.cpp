// Encoder identification: the encoder named by the VBR header's signature,
// or guessed from the first frame's header bits and the signature near the
// end of a file without VBR header.
#include <string_view>

#include "metadata/mpeg_audio.h"

namespace lirobox {

const char* const EncoderNames[8] = {"Unknown", "Xing", "FhG", "LAME", "Blade", "GoGo", "Shine", "QDesign"};

namespace {

enum : uint8_t { kUnknown = 0, kXing = 1, kFhG = 2, kLame = 3, kBlade = 4, kGoGo = 5, kShine = 6, kQDesign = 7 };

// The first four bytes of a signature (all of it when shorter).
std::string_view Prefix(const std::string& text) { return std::string_view(text).substr(0, 4); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Each rule overrides the ones before it.
uint8_t VBREncoderID(const TMPEGaudio& mpeg) {
  const std::string_view p = Prefix(mpeg.VBR.VendorID);
  const std::string_view id(mpeg.VBR.ID.data(), mpeg.VBR.ID.size());
  uint8_t result = kUnknown;
  if (p == "LAME") result = kLame;
  if (p == "GOGO") result = kGoGo;
  if (p == "MPGE") result = kGoGo;
  if (id == "Xing" && p != "LAME" && p != "GOGO" && p != "MPGE") result = kXing;
  if (id == "VBRI") result = kFhG;
  return result;
}

// A guess from habits of the encoders in setting header bits; each rule
// overrides the ones before it, the signature found near the end last.
uint8_t CBREncoderID(const TMPEGaudio& mpeg) {
  const FrameData& f = mpeg.FirstFrame;
  const std::string_view tail = Prefix(mpeg.TailVendorID);
  uint8_t result = kFhG;
  if (f.OriginalBit && f.CRCProtected) result = kLame;
  if (FrameBitRate(f) <= 160 && f.ModeID == 0) result = kBlade;
  if (f.CopyrightBit && f.OriginalBit && !f.CRCProtected) result = kXing;
  if (f.LeadingZeros && f.OriginalBit) result = kXing;
  if (f.LayerID == 2) result = kQDesign;
  if (f.ModeID == 2 && f.CRCProtected) result = kShine;
  if (tail == "LAME") result = kLame;
  if (tail == "GOGO") result = kGoGo;
  return result;
}

uint8_t TMPEGaudio::EncoderID() const {
  if (!FirstFrame.Found) return kUnknown;
  // An Info header is a constant-rate file's: guessed as one without a header.
  return VariableBitRate(VBR) ? VBREncoderID(*this) : CBREncoderID(*this);
}

// LAME's signature carries its version as "LAME3.90": shown as "LAME 3.90".
std::string TMPEGaudio::Encoder() const {
  const uint8_t id = EncoderID();
  std::string text = EncoderNames[id];
  std::string s;
  if (!VBR.VendorID.empty()) s = VBR.VendorID;
  if (!TailVendorID.empty()) s = TailVendorID;
  if (id == kLame && s.size() >= 8 && IsDigit(s[4]) && s[5] == '.' && IsDigit(s[6]) && IsDigit(s[7])) {
    text += ' ';
    text += s.substr(4, 4);
  }
  return text;
}

}  // namespace lirobox
