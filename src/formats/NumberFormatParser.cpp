/*
 * Recognises a number's notation and rewrites it as a plain number. Classify tries its rules in a
 * fixed order, and the first one that holds names the kind. Convert reshapes the text for that
 * kind, puts in the regional decimal separator when the target is "DB", and finally passes the
 * text through StripQuotes and Trim. The separator is read once at construction, so a parser does
 * not see later regional changes.
 */
#include "formats/NumberFormatParser.h"

#include <cstdint>

#include "formats/DateFormatDetector.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Only upper-case letters count, so "1f" never classifies as hexadecimal.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool EndsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }

std::string RemoveChar(const std::string& s, char c) {
  std::string out;
  for (char ch : s)
    if (ch != c) out += ch;
  return out;
}

std::string ReplaceChar(std::string s, char from, char to) {
  for (auto& c : s)
    if (c == from) c = to;
  return s;
}

// The text after a tag such as "NumberInt(", without a final ")".
std::string Untag(const std::string& text, const std::string& tag) {
  const auto p = text.find(tag);
  // Text without the tag is kept whole, and only one final ")" is dropped, so "NumberLong(42)"
  // gives "42".
  std::string out = p == std::string::npos ? text : text.substr(p + tag.size());
  if (EndsWith(out, ')')) out.pop_back();
  return out;
}

}  // namespace

std::string NumberFormatName(TNumberFormat kind) {
  switch (kind) {
    case nfUndefined: return "nfUndefined";
    case nfNethedland: return "nfNethedland";
    case nfBoolean: return "nfBoolean";
    case nfHex: return "nfHex";
    case nfDollar: return "nfDollar";
    case nfNumberInt: return "nfNumberInt";
    case nfNumberLong: return "nfNumberLong";
    case nfNormal: return "nfNormal";
  }
  return "nfUndefined";
}

TNumberFormatParser::TNumberFormatParser() : DecimalSeparator(RegionalSettings().DecimalSeparator) {}

TNumberFormat TNumberFormatParser::Classify(const std::string& text) const {
  if (EndsWith(text, '-')) return nfNethedland;
  const auto comma = text.find(',');
  // The text is split at its first comma. Three characters after the comma count as a decimal part
  // only when the part before it is "0" or the regional separator is a comma; otherwise "1,234" is
  // not taken as this kind. Any other length counts when no second comma follows, so "1,5" is
  // taken and "1,234,567" is not.
  if (comma != std::string::npos) {
    const std::string before = text.substr(0, comma);
    const std::string after = text.substr(comma + 1);
    if (!after.empty()) {
      const std::size_t len = Utf16Length(after);
      if (len == 3 ? (before == "0" || DecimalSeparator == ',') : after.find(',') == std::string::npos)
        return nfNethedland;
    }
  }
  const std::string word = LowerCase(Trim(text));
  static const char* const kBooleans[] = {"true", "false", "y", "n", "yes", "no", "\xE6\x98\xAF", "\xE5\x90\xA6"};
  for (const char* b : kBooleans)
    if (word == b) return nfBoolean;
  // This runs on the untrimmed text and needs at least one letter, so "123" stays normal, "1F" is
  // hexadecimal, and " 1F" is not.
  if (!text.empty()) {
    bool hex = true, letter = false;
    for (char c : text) {
      if (!IsHexDigit(c)) {
        hex = false;
        break;
      }
      if (c >= 'A') letter = true;
    }
    if (hex && letter) return nfHex;
  }
  const std::string trimmed = Trim(text);
  if (trimmed.rfind("$", 0) == 0 || trimmed.rfind("US$", 0) == 0) return nfDollar;
  if (trimmed.rfind("NumberInt", 0) == 0) return nfNumberInt;
  if (trimmed.rfind("NumberLong", 0) == 0) return nfNumberLong;
  return nfNormal;
}

std::string TNumberFormatParser::Convert(const std::string& text, TNumberFormat kind, const std::string& target) const {
  const bool db = target == "DB";
  std::string out = text;
  switch (kind) {
    case nfNethedland:
      if (!db || DecimalSeparator != ',') {
        // A trailing minus moves to the front: "1.234,5-" becomes "-1.234,5". Dropping the points
        // and turning the comma into a point then gives "-1234.5".
        if (EndsWith(out, '-')) out = "-" + out.substr(0, out.find('-'));
        out = ReplaceChar(RemoveChar(out, '.'), ',', '.');
      }
      break;
    case nfBoolean: {
      const std::string w = LowerCase(Trim(text));
      out = (w == "true" || w == "y" || w == "yes" || w == "\xE6\x98\xAF") ? "1" : "0";
      break;
    }
    case nfHex: {
      std::uint64_t v = 0;
      for (char c : text) {
        // The check runs before each digit, so any value needing more than 64 bits throws, while
        // leading zeros add nothing. "1F" gives 31.
        if (v >> 60) throw EConvertError("'" + text + "' is not a valid integer value");
        v = v * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
      }
      out = std::to_string(v);
      break;
    }
    case nfDollar: {
      const auto p = text.find('$');
      out = p == std::string::npos ? text : text.substr(p + 1);
      break;
    }
    case nfNumberInt: out = Untag(Trim(text), "NumberInt("); break;
    case nfNumberLong: out = Untag(Trim(text), "NumberLong("); break;
    case nfNormal:
    case nfUndefined:
      // For a DB target with a regional comma, points become commas. Otherwise commas are treated
      // as thousands marks and removed.
      out = db && DecimalSeparator == ',' ? ReplaceChar(out, '.', ',') : RemoveChar(out, ',');
      break;
  }
  if (db && DecimalSeparator != ' ' && DecimalSeparator != '\0' && DecimalSeparator != ',')
    out = ReplaceChar(out, '.', DecimalSeparator);
  return Trim(StripQuotes(StripQuotes(out, '\''), '"'));
}

}  // namespace qv
