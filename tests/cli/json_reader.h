/*
 * Recursive descent over one text: Parse makes a reader, Value looks at the first character and
 * hands over to Object, Array, String, Literal or Number, and Object and Array call Value again
 * for what they hold. The steps share one cursor, pos_, and on success leave it just past what
 * they consumed. A step that fails returns false, which its callers pass straight up to Parse,
 * where the message gets its offset. Numbers stay text in the finished tree until Int or Double
 * converts them.
 */
#pragma once
// A strict little JSON reader for the tests: keeps the members of an object
// in the order they were written, and strings as code points, so a test can
// check the key order and the exact bytes that liroinfo wrote.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lirobox::testing {

// kind tells which of the other fields holds the value; the rest keep their defaults.
struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Object, Array };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string number;        // the number's text as written
  std::u32string text;       // a string's code points
  std::vector<std::pair<std::string, JsonValue>> members;  // object, in order
  std::vector<JsonValue> items;                            // array

  // A member by key; a Null value when there is none.
  const JsonValue& operator[](std::string_view key) const {
    // Static, so the returned reference outlives the call. Lookups can be chained: a missing key
    // gives this Null value, whose empty members give it again.
    static const JsonValue kNone;
    // The first match wins when a key was written twice, though members keeps both.
    for (const auto& m : members) {
      if (m.first == key) return m.second;
    }
    return kNone;
  }
  // A string whose code points are all below 256, as the bytes of the same
  // values (the way liroinfo writes single-byte texts).
  std::string Bytes() const {
    std::string out;
    // One byte per code point: U+00E9 becomes the byte E9, U+65E5 becomes '?'.
    for (char32_t c : text) out += c < 256 ? static_cast<char>(c) : '?';
    return out;
  }
  // A string's code points in UTF-8.
  std::string Utf8() const {
    std::string out;
    for (char32_t c : text) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        // U+65E5 gives 6, 17 and 25 (hexadecimal) from its 4, 6 and 6 bits, so the bytes E6 97 A5.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  // Reads the leading integer part only: "1.5" and "1e3" both give 1. std::stoll throws when the
  // text is empty, as it is for a value that is not a number.
  int64_t Int() const { return std::stoll(number); }
  double Double() const { return std::stod(number); }
};

class JsonReader {
 public:
  // Parses one whole value; false (with `error`) for anything that is not
  // strict JSON.
  static bool Parse(std::string_view in, JsonValue& out, std::string& error) {
    // out is filled in place without being cleared, so it has to be a fresh value; after a failure
    // it may hold the part read so far.
    JsonReader r(in);
    if (!r.Value(out, 0)) {
      error = r.error_ + " at offset " + std::to_string(r.pos_);
      return false;
    }
    r.Space();
    // Catches what a step left unread: "01" is read as the number 0, and the "1" is refused here
    // at offset 1.
    if (r.pos_ != in.size()) {
      error = "text after the value at offset " + std::to_string(r.pos_);
      return false;
    }
    return true;
  }

 private:
  explicit JsonReader(std::string_view in) : in_(in) {}

  bool Fail(const char* what) {
    error_ = what;
    return false;
  }
  void Space() {
    while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' ||
                                 in_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Literal(std::string_view word) {
    // substr clips at the end of the input, so a cut-off "tru" simply compares unequal.
    if (in_.substr(pos_, word.size()) != word) return Fail("bad literal");
    pos_ += word.size();
    return true;
  }
  bool Value(JsonValue& v, int depth) {
    // Bounds the recursion, and so the stack: the outermost value has depth 0, and each object or
    // array adds one.
    if (depth > 64) return Fail("too deep");
    Space();
    if (pos_ >= in_.size()) return Fail("value expected");
    char c = in_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return String(v.text);
    }
    if (c == 't' || c == 'f') {
      v.kind = JsonValue::Kind::Bool;
      v.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    // Nothing to set, as a fresh value is already Null.
    if (c == 'n') return Literal("null");
    // Any other character lands here, so a stray letter is reported as "bad number".
    return Number(v);
  }
  bool Object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Object;
    ++pos_;
    Space();
    // The empty object is accepted only here, before the loop; after a comma a key is required, so
    // {"a":1,} fails.
    if (pos_ < in_.size() && in_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      Space();
      std::u32string key;
      // String steps over the opening quote unseen, so the quote is checked first. A fault inside
      // the key is also reported as "key expected", replacing String's own message.
      if (pos_ >= in_.size() || in_[pos_] != '"' || !String(key)) return Fail("key expected");
      Space();
      if (pos_ >= in_.size() || in_[pos_] != ':') return Fail("':' expected");
      ++pos_;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      std::string k;
      for (char32_t ch : key) k += static_cast<char>(ch);
      v.members.emplace_back(k, std::move(member));
      Space();
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < in_.size() && in_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }
  bool Array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Array;
    ++pos_;
    Space();
    if (pos_ < in_.size() && in_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      JsonValue item;
      // After a comma this meets the ']' of "[1,]" and fails, so a trailing comma is refused here
      // too.
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      Space();
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < in_.size() && in_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }
  bool Hex4(uint32_t& unit) {
    if (pos_ + 4 > in_.size()) return Fail("short \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      char h = in_[pos_++];
      // Most significant digit first: "65E5" gives 0x65E5.
      unit <<= 4;
      if (h >= '0' && h <= '9') unit |= h - '0';
      else if (h >= 'a' && h <= 'f') unit |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') unit |= h - 'A' + 10;
      else return Fail("bad hex digit");
    }
    return true;
  }
  bool String(std::u32string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= in_.size()) return Fail("unterminated string");
      // Unsigned, or bytes from 0x80 up could compare as negative and be taken for control
      // characters below.
      unsigned char c = static_cast<unsigned char>(in_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("raw control character in a string");
      if (c == '\\') {
        if (pos_ >= in_.size()) return Fail("unterminated escape");
        char e = in_[pos_++];
        switch (e) {
          case '"': out += U'"'; break;
          case '\\': out += U'\\'; break;
          case '/': out += U'/'; break;
          case 'b': out += U'\b'; break;
          case 'f': out += U'\f'; break;
          case 'n': out += U'\n'; break;
          case 'r': out += U'\r'; break;
          case 't': out += U'\t'; break;
          case 'u': {
            uint32_t unit;
            if (!Hex4(unit)) return false;
            if (unit >= 0xD800 && unit < 0xDC00) {
              uint32_t low;
              if (in_.substr(pos_, 2) != "\\u") return Fail("lone surrogate");
              pos_ += 2;
              if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail("bad surrogate pair");
              unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            out += static_cast<char32_t>(unit);
            break;
          }
          default: return Fail("unknown escape");
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char32_t>(c);
        continue;
      }
      // UTF-8 sequence.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
      // extra is -1 for a continuation byte in the lead position. The length check here lets the
      // loop below read without testing for the end.
      if (extra < 0 || pos_ + extra > in_.size()) return Fail("bad UTF-8");
      // Keeps the payload bits of the lead byte: for E6, extra is 2, the mask 0x0F and the result
      // 6; 97 and A5 then complete U+65E5.
      char32_t cp = c & (0x3F >> extra);
      for (int i = 0; i < extra; ++i) {
        unsigned char t = static_cast<unsigned char>(in_[pos_++]);
        if ((t & 0xC0) != 0x80) return Fail("bad UTF-8");
        cp = (cp << 6) | (t & 0x3F);
      }
      out += cp;
    }
  }
  bool Number(JsonValue& v) {
    size_t start = pos_;
    // Passes over a run of digits; false when there was none, which is how "-", "1." and "1e"
    // fail.
    auto digits = [&] {
      size_t from = pos_;
      while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (pos_ < in_.size() && in_[pos_] == '-') ++pos_;
    // A leading zero stands alone; digits after it stay unread for the caller to refuse.
    if (pos_ < in_.size() && in_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return Fail("bad number");
    }
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (!digits()) return Fail("digits expected after '.'");
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail("digits expected in exponent");
    }
    v.kind = JsonValue::Kind::Number;
    // The text is kept unconverted, so "1.50" and "1.5" remain distinct for a test.
    v.number = std::string(in_.substr(start, pos_ - start));
    return true;
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string error_;
};

// Every key of an object and of the objects inside it, as dotted paths in the
// order they were written ("mpeg.vbr.id").
inline void KeyPaths(const JsonValue& v, const std::string& prefix, std::vector<std::string>& out) {
  for (const auto& [key, member] : v.members) {
    std::string path = prefix.empty() ? key : prefix + "." + key;
    // A parent comes before its children: "mpeg", "mpeg.vbr", "mpeg.vbr.id". out is appended to,
    // not cleared.
    out.push_back(path);
    // Arrays are listed by their key but not entered, so objects inside them add no paths.
    if (member.kind == JsonValue::Kind::Object) KeyPaths(member, path, out);
  }
}

}  // namespace lirobox::testing
