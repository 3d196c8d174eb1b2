#pragma once
// Bytes: a small builder for byte-level test fixtures (tags, frames, MPEG
// headers). Every call appends and returns *this, so fixtures read as one
// expression:
//
//   std::string tag = Bytes()
//       .id3v2Header(3, 0, 0x10, /*body size=*/20)
//       .frame("TIT2", Bytes().u8(0).ascii("Title"))
//       .zeros(5)
//       .str();
//
// The result is a std::string (single-byte text that may hold zero bytes), the
// form every file helper of tests/support takes.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lirobox::testing {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string_view raw) : data_(raw) {}

  // Raw bytes, as they are (an ASCII text, or any bytes in a string).
  Bytes& ascii(std::string_view text) {
    data_.append(text.data(), text.size());
    return *this;
  }
  Bytes& raw(std::string_view bytes) { return ascii(bytes); }
  Bytes& append(const Bytes& other) { return ascii(other.data_); }

  // Single bytes.
  Bytes& u8(unsigned value) {
    data_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& u8(std::initializer_list<unsigned> values) {
    for (unsigned v : values) u8(v);
    return *this;
  }
  Bytes& fill(size_t count, unsigned value) {
    data_.append(count, static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& zeros(size_t count) { return fill(count, 0); }

  // Integers.
  Bytes& be16(uint32_t v) { return u8({v >> 8, v}); }
  Bytes& be24(uint32_t v) { return u8({v >> 16, v >> 8, v}); }
  Bytes& be32(uint32_t v) { return u8({v >> 24, v >> 16, v >> 8, v}); }
  Bytes& le16(uint32_t v) { return u8({v, v >> 8}); }
  Bytes& le32(uint32_t v) { return u8({v, v >> 8, v >> 16, v >> 24}); }
  // Four bytes of 7 bits each, most significant first (ID3v2 sizes).
  Bytes& syncsafe(uint32_t v) {
    return u8({(v >> 21) & 0x7F, (v >> 14) & 0x7F, (v >> 7) & 0x7F, v & 0x7F});
  }

  // UTF-16 text, little-endian, optionally preceded by the mark FF FE.
  Bytes& utf16le(std::u16string_view text, bool bom = true) {
    if (bom) u8({0xFF, 0xFE});
    for (char16_t c : text) le16(c);
    return *this;
  }
  // UTF-16 text, big-endian, optionally preceded by the mark FE FF.
  Bytes& utf16be(std::u16string_view text, bool bom = true) {
    if (bom) u8({0xFE, 0xFF});
    for (char16_t c : text) be16(c);
    return *this;
  }

  // A text field of fixed width: the text cut to width, then zero bytes (or
  // `pad`) up to width (ID3v1 fields).
  Bytes& field(std::string_view text, size_t width, unsigned pad = 0) {
    ascii(text.substr(0, width));
    if (text.size() < width) fill(width - text.size(), pad);
    return *this;
  }
  // Pads with `value` until the whole buffer is `total` bytes long.
  Bytes& padTo(size_t total, unsigned value = 0) {
    if (data_.size() < total) fill(total - data_.size(), value);
    return *this;
  }

  // ID3v2 tag header: "ID3", major, revision, flags, syncsafe body size.
  Bytes& id3v2Header(unsigned major, unsigned revision, unsigned flags, uint32_t body_size) {
    return ascii("ID3").u8({major, revision, flags}).syncsafe(body_size);
  }
  // ID3v2.3 frame: 4-byte id, big-endian 32-bit size, two flag bytes.
  Bytes& frame(std::string_view id, const Bytes& content, unsigned flags1 = 0,
               unsigned flags2 = 0) {
    Need(id, 4);
    return ascii(id).be32(static_cast<uint32_t>(content.size())).u8({flags1, flags2}).append(content);
  }
  // ID3v2.4 frame: 4-byte id, syncsafe size, two flag bytes.
  Bytes& frame4(std::string_view id, const Bytes& content, unsigned flags1 = 0,
                unsigned flags2 = 0) {
    Need(id, 4);
    return ascii(id).syncsafe(static_cast<uint32_t>(content.size())).u8({flags1, flags2}).append(content);
  }
  // ID3v2.2 frame: 3-byte id, big-endian 24-bit size, no flags.
  Bytes& frame2(std::string_view id, const Bytes& content) {
    Need(id, 3);
    return ascii(id).be24(static_cast<uint32_t>(content.size())).append(content);
  }
  // A text frame content with encoding byte 0: 00 followed by the text.
  static Bytes Latin1Text(std::string_view text) { return Bytes().u8(0).ascii(text); }
  // A text frame content with encoding byte 1: 01 FF FE and the UTF-16LE text.
  static Bytes Utf16Text(std::u16string_view text) { return Bytes().u8(1).utf16le(text); }

  // Bytes as hexadecimal pairs; printable ASCII shown as itself after a
  // quote, so that a failed comparison of frames can be read.
  static std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x20 && b < 0x7F) {
        out += '\'';
        out += c;
      } else {
        out += digits[b >> 4];
        out += digits[b & 15];
      }
      out += ' ';
    }
    return out;
  }

  const std::string& str() const { return data_; }
  operator const std::string&() const { return data_; }
  size_t size() const { return data_.size(); }
  unsigned char operator[](size_t i) const { return static_cast<unsigned char>(data_.at(i)); }

 private:
  static void Need(std::string_view id, size_t n) {
    if (id.size() != n) throw std::invalid_argument("frame id of wrong length");
  }
  std::string data_;
};

}  // namespace lirobox::testing
