/*
 * Turns field values into text and numbers. FloatToStr writes doubles with at most 15 significant
 * digits and a chosen decimal separator. The date and time functions render a date-time value
 * through the regional short date and long time patterns, which are compiled once per thread.
 * TDAField converts its stored value by kind, and text already prepared by PrepareText takes
 * precedence. The overloads without settings read RegionalSettings at each call.
 */
#include "dbaccess/DAField.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "dbf/DBFValue.h"
#include "platform/Exception.h"
#include "platform/RegionalSettings.h"

namespace qv {

std::string FloatToStr(double value) { return FloatToStr(value, RegionalSettings().DecimalSeparator); }

std::string FloatToStr(double value, char sep) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // 15 significant digits, as d.dddddddddddddde[+-]XX; built in place, no
  // temporaries, as this runs for every number a reader delivers.
  char sci[64];
  // Precision 14 gives one digit before the point and 14 after, 15 significant in all, rounded.
  // For example, 1234.5 becomes "1.23450000000000e+03".
  const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
  const char* e = std::find(sci, res.ptr, 'e');
  int exponent = 0;
  // An explicit plus sign is skipped because from_chars does not accept one, while a minus is
  // parsed; in the example the exponent is 3.
  std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exponent);
  char digits[20];
  std::size_t nd = 0;
  // The mantissa digits are collected without the point and trailing zeros are dropped, so the
  // example keeps 1, 2, 3, 4, 5 (nd is 5).
  digits[nd++] = sci[0];
  for (const char* p = sci + 2; p < e; ++p) digits[nd++] = *p;
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  char out[64];
  std::size_t n = 0;
  if (value < 0) out[n++] = '-';
  // Exponents from -5 to 14 are written positionally and all others in E notation: 1e15 gives
  // "1E15" and 1e-6 gives "1E-6".
  if (exponent < 15 && exponent >= -5) {
    if (exponent >= 0) {
      // Example: exponent 3 gives intLen 4, so the output is the digits 1234, then the separator
      // and 5, giving "1234.5". For 1.5e5, intLen is 6 and the missing digits are padded with
      // zeros, giving "150000".
      const std::size_t intLen = std::size_t(exponent) + 1;
      for (std::size_t i = 0; i < intLen; ++i) out[n++] = i < nd ? digits[i] : '0';
      if (nd > intLen) {
        out[n++] = sep;
        for (std::size_t i = intLen; i < nd; ++i) out[n++] = digits[i];
      }
    } else {
      // Example: 0.00125 has exponent -3, giving "0", the separator, two zeros and then 125, which
      // is "0.00125".
      out[n++] = '0';
      out[n++] = sep;
      for (int i = 0; i < -exponent - 1; ++i) out[n++] = '0';
      for (std::size_t i = 0; i < nd; ++i) out[n++] = digits[i];
    }
    return std::string(out, n);
  }
  out[n++] = digits[0];
  if (nd > 1) {
    out[n++] = sep;
    for (std::size_t i = 1; i < nd; ++i) out[n++] = digits[i];
  }
  out[n++] = 'E';
  // to_chars writes the minus of a negative exponent itself; n becomes the end of the written
  // text.
  n = std::size_t(std::to_chars(out + n, out + sizeof out, exponent).ptr - out);
  return std::string(out, n);
}

namespace {

// The tokens of the regional patterns: yyyy yy MM M dd d HH H hh h mm ss
// AMPM; '/' and ':' become the regional separators.
enum class TDateToken : char { Literal, Year4, Year2, Month2, Month1, Day2, Day1, Hour2, Hour1, Minute2, Second2, AmPm,
                               DateSep, TimeSep };

struct TDatePattern {
  std::string Text;
  std::vector<std::pair<TDateToken, char>> Tokens;
  bool Twelve = false;
};

// Scans left to right and tries longer tokens first, so "yyyy" is not read as two "yy" and "MM"
// not as two "M". Upper-case M means month and lower-case mm means minute, while hours accept
// either H or h. Any other character is kept as a literal.
TDatePattern Compile(const std::string& pattern) {
  TDatePattern p;
  p.Text = pattern;
  // Twelve switches every hour token in the pattern to the 1-to-12 clock.
  p.Twelve = pattern.find("AMPM") != std::string::npos;
  using T = TDateToken;
  for (std::size_t i = 0; i < pattern.size();) {
    auto at = [&](const char* tok) { return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0; };
    T t = T::Literal;
    std::size_t len = 1;
    if (at("yyyy")) t = T::Year4, len = 4;
    else if (at("yy")) t = T::Year2, len = 2;
    else if (at("MM")) t = T::Month2, len = 2;
    else if (at("M")) t = T::Month1;
    else if (at("dd")) t = T::Day2, len = 2;
    else if (at("d")) t = T::Day1;
    else if (at("HH") || at("hh")) t = T::Hour2, len = 2;
    else if (at("H") || at("h")) t = T::Hour1;
    else if (at("mm")) t = T::Minute2, len = 2;
    else if (at("ss")) t = T::Second2, len = 2;
    else if (at("AMPM")) t = T::AmPm, len = 4;
    else if (pattern[i] == '/') t = T::DateSep;
    else if (pattern[i] == ':') t = T::TimeSep;
    p.Tokens.emplace_back(t, pattern[i]);
    i += len;
  }
  return p;
}

// The patterns in use change seldom: each thread keeps the few it met compiled.
const TDatePattern& CompiledPattern(const std::string& pattern) {
  // At most 8 patterns are kept, and a ninth distinct one clears them all. Because push_back or
  // clear may move or drop entries, a returned reference is usable only until the next call on the
  // same thread.
  thread_local std::vector<TDatePattern> cache;
  for (const auto& p : cache)
    if (p.Text == pattern) return p;
  if (cache.size() >= 8) cache.clear();
  cache.push_back(Compile(pattern));
  return cache.back();
}

void AppendDateTime(std::string& out, const TFormatSettings& fs, const std::string& pattern, double dateTime) {
  const TDatePattern& p = CompiledPattern(pattern);
  int year = 0, month = 0, day = 0;
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(dateTime, date, ms);
  DecodeDate(date, year, month, day);
  // ms is the time part in milliseconds; for example, 45296000 gives hour 12, minute 34 and second
  // 56.
  const int hour = int(ms / 3600000), minute = int(ms / 60000 % 60), second = int(ms / 1000 % 60);
  // Example: hour 0 shows as 12 and hour 13 as 1, while AM or PM is still chosen from the 24-hour
  // value.
  const int shownHour = p.Twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
  using T = TDateToken;
  for (const auto& [token, c] : p.Tokens) {
    switch (token) {
      case T::Year4: AppendZeroPadded(out, year, 4); break;
      case T::Year2: AppendZeroPadded(out, year % 100, 2); break;
      case T::Month2: AppendZeroPadded(out, month, 2); break;
      case T::Month1: AppendZeroPadded(out, month, 1); break;
      case T::Day2: AppendZeroPadded(out, day, 2); break;
      case T::Day1: AppendZeroPadded(out, day, 1); break;
      case T::Hour2: AppendZeroPadded(out, shownHour, 2); break;
      case T::Hour1: AppendZeroPadded(out, shownHour, 1); break;
      case T::Minute2: AppendZeroPadded(out, minute, 2); break;
      case T::Second2: AppendZeroPadded(out, second, 2); break;
      case T::AmPm: out += hour < 12 ? fs.TimeAMString : fs.TimePMString; break;
      case T::DateSep: out += fs.DateSeparator; break;
      case T::TimeSep: out += fs.TimeSeparator; break;
      case T::Literal: out += c; break;
    }
  }
}

}  // namespace

std::string DateToStr(double dateTime) { return DateToStr(dateTime, RegionalSettings()); }
std::string TimeToStr(double dateTime) { return TimeToStr(dateTime, RegionalSettings()); }
std::string DateTimeToStr(double dateTime) { return DateTimeToStr(dateTime, RegionalSettings()); }

std::string DateToStr(double dateTime, const TFormatSettings& fs) {
  std::string out;
  AppendDateTime(out, fs, fs.ShortDateFormat, dateTime);
  return out;
}

std::string TimeToStr(double dateTime, const TFormatSettings& fs) {
  std::string out;
  AppendDateTime(out, fs, fs.LongTimeFormat, dateTime);
  return out;
}

std::string DateTimeToStr(double dateTime, const TFormatSettings& fs) {
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(dateTime, date, ms);
  std::string out;
  AppendDateTime(out, fs, fs.ShortDateFormat, dateTime);
  // A value whose time part is exactly zero gives only the date, with no trailing time.
  if (ms == 0) return out;
  out += ' ';
  AppendDateTime(out, fs, fs.LongTimeFormat, dateTime);
  return out;
}

namespace {

// Text prepared in advance wins over the kind. DateTime values follow the field's declared type,
// so an ftDate field drops its time and an ftTime field drops its date.
std::string TextOf(const TDAFieldDef& def, const TDAValue& v, const TFormatSettings& fs) {
  if (v.textReady) return v.s;
  switch (v.kind) {
    case TDAValue::Kind::Null: return "";
    case TDAValue::Kind::Integer: return std::to_string(v.i);
    case TDAValue::Kind::Float: return FloatToStr(v.f, fs.DecimalSeparator);
    case TDAValue::Kind::Boolean: return v.b ? "True" : "False";
    case TDAValue::Kind::DateTime:
      if (def.DataType == TFieldType::ftDate) return DateToStr(v.f, fs);
      if (def.DataType == TFieldType::ftTime) return TimeToStr(v.f, fs);
      return DateTimeToStr(v.f, fs);
    case TDAValue::Kind::Text:
    case TDAValue::Kind::Blob:
      return v.s;
  }
  return "";
}

}  // namespace

std::string TDAField::AsString() const { return TextOf(Def_, Value_, RegionalSettings()); }

void TDAField::AsString(std::string& out) const {
  const auto& v = Value_;
  // Text, blob and prepared values are copied into the caller's string, reusing its buffer instead
  // of building a new string.
  if (v.textReady || v.kind == TDAValue::Kind::Text || v.kind == TDAValue::Kind::Blob) {
    out.assign(v.s);
    return;
  }
  out = TextOf(Def_, v, RegionalSettings());
}

// Formats numbers and dates once with the given settings and stores the text, so later AsString
// calls return that text even if the regional settings change. Null, Boolean, Text and Blob values
// are left untouched.
void TDAField::PrepareText(const TDAFieldDef& def, TDAValue& value, const TFormatSettings& settings) {
  switch (value.kind) {
    case TDAValue::Kind::Integer:
    case TDAValue::Kind::Float:
    case TDAValue::Kind::DateTime:
      value.s = TextOf(def, value, settings);
      value.textReady = true;
      break;
    default: break;
  }
}

std::int64_t TDAField::AsInteger() const {
  const auto& v = Value_;
  switch (v.kind) {
    case TDAValue::Kind::Null: return 0;
    case TDAValue::Kind::Integer: return v.i;
    case TDAValue::Kind::Float:
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case TDAValue::Kind::DateTime: return std::int64_t(std::llround(v.f));
    case TDAValue::Kind::Boolean: return v.b ? 1 : 0;
    default: {
      char* end = nullptr;
      // The whole text must be a decimal integer. strtoll skips leading blanks, so " 12" is
      // accepted, but "12 " and an empty text throw.
      const long long n = std::strtoll(v.s.c_str(), &end, 10);
      if (v.s.empty() || *end) throw Exception("'" + v.s + "' is not a valid integer value");
      return n;
    }
  }
}

double TDAField::AsFloat() const {
  const auto& v = Value_;
  switch (v.kind) {
    case TDAValue::Kind::Null: return 0;
    case TDAValue::Kind::Integer: return double(v.i);
    case TDAValue::Kind::Float:
    case TDAValue::Kind::DateTime: return v.f;
    case TDAValue::Kind::Boolean: return v.b ? 1 : 0;
    default: {
      char* end = nullptr;
      // The whole text must parse as a number; an empty text throws rather than giving 0.
      const double d = std::strtod(v.s.c_str(), &end);
      if (v.s.empty() || *end) throw Exception("'" + v.s + "' is not a valid floating point value");
      return d;
    }
  }
}

bool TDAField::AsBoolean() const {
  const auto& v = Value_;
  // Only the Boolean and Integer kinds are read; every other kind, text included, gives false.
  if (v.kind == TDAValue::Kind::Boolean) return v.b;
  if (v.kind == TDAValue::Kind::Integer) return v.i != 0;
  return false;
}

}  // namespace qv
