/*
 * Turns the text of lirobox.ini keys into typed values and back, one row of kIniKeys at a time.
 * Take converts both the defaults in the constructor and the file's texts in ReadIniValues, so the
 * two follow the same rules. IniText goes the other way.
 */
#include "ini/lirobox_ini.h"

#include <algorithm>

#include "base/whole_number.h"

namespace lirobox {

std::string CapText(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kMaxText)));
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ExpandCommanderPath(std::string_view value, std::string_view commanderPath) {
  const std::string replacement = LowerAscii(commanderPath);
  std::string out;
  // The search goes on only in what is left of value, so a token inside the inserted path is not
  // expanded again and the loop must end.
  for (;;) {
    const std::size_t at = value.find(kCommanderPathToken);
    if (at == std::string_view::npos) break;
    out.append(value.substr(0, at));
    out.append(replacement);
    value.remove_prefix(at + kCommanderPathToken.size());
  }
  out.append(value);
  return out;
}

std::string PathAsUsed(std::string_view value, std::string_view commanderPath) {
  // A token that crosses the first cut stays unexpanded: it has 16 bytes, so it must start at
  // offset 239 or before. The second cut is needed because the path may be longer than the token.
  return CapText(ExpandCommanderPath(CapText(value), commanderPath));
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  return ParseWholeNumber(text, kIniNumber);
}

int32_t IniInteger(std::string_view text, int32_t fallback) {
  return ParseIniInteger(text).value_or(fallback);
}

bool IniBool(std::string_view text, bool fallback) {
  const std::optional<int32_t> v = ParseIniInteger(text);
  return v ? *v != 0 : fallback;
}

namespace {

// A key's text read into its member, by the key's kind.
void Take(IniValues& values, const IniKey& key, std::string_view text) {
  switch (key.Kind) {
    case IniKind::Text:
      values.*key.Text = std::string(text);
      return;
    case IniKind::Number:
      // The plugin reads a number into a buffer of kMaxText bytes and a zero,
      // and only the low 8 bits count: a stored 258 is mode 2.
      values.*key.Number =
          IniInteger(CapText(text), IniInteger(key.Default, 0)) & 0xFF;
      return;
    case IniKind::Flag:
      values.*key.Flag = IniBool(CapText(text), IniBool(key.Default, false));
      return;
  }
}

}  // namespace

IniValues::IniValues() {
  // The int and bool members have no initialisers, so each needs a row in kIniKeys to hold a
  // defined value.
  for (const IniKey& key : kIniKeys) Take(*this, key, key.Default);
}

IniValues ReadIniValues(const IniReader& read) {
  IniValues values;
  for (const IniKey& key : kIniKeys) Take(values, key, read(key.Section, key.Key, key.Default));
  return values;
}

std::string IniText(const IniValues& values, const IniKey& key) {
  switch (key.Kind) {
    case IniKind::Text: return values.*key.Text;
    case IniKind::Number: return std::to_string(values.*key.Number);
    case IniKind::Flag: return values.*key.Flag ? "1" : "0";
  }
  return {};
}

}  // namespace lirobox
