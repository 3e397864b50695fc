#include "dbaccess/DAField.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dbf/DBFValue.h"
#include "platform/Exception.h"
#include "platform/RegionalSettings.h"

namespace qv {

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);  // d.dddddddddddddde[+-]XX
  std::string s(buf);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const auto e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const char sep = RegionalSettings().DecimalSeparator;
  std::string out;
  if (exponent < 15 && exponent >= -5) {
    if (exponent >= 0) {
      const std::size_t intLen = std::size_t(exponent) + 1;
      if (digits.size() <= intLen) {
        out = digits + std::string(intLen - digits.size(), '0');
      } else {
        out = digits.substr(0, intLen) + sep + digits.substr(intLen);
      }
    } else {
      out = std::string("0") + sep + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
  } else {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += sep + digits.substr(1);
    out += "E" + std::to_string(exponent);
  }
  return negative ? "-" + out : out;
}

namespace {

std::string Pad(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// Formats with the tokens of the regional patterns: yyyy yy MM M dd d HH H hh h
// mm ss AMPM; '/' and ':' become the regional separators.
std::string FormatDateTime(const std::string& pattern, double dateTime) {
  const auto& fs = RegionalSettings();
  int year = 0, month = 0, day = 0;
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(dateTime, date, ms);
  DecodeDate(date, year, month, day);
  const int hour = int(ms / 3600000), minute = int(ms / 60000 % 60), second = int(ms / 1000 % 60);
  const bool twelve = pattern.find("AMPM") != std::string::npos;
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    auto at = [&](const char* tok) { return pattern.compare(i, std::char_traits<char>::length(tok), tok) == 0; };
    if (at("yyyy")) { out += Pad(year, 4); i += 4; }
    else if (at("yy")) { out += Pad(year % 100, 2); i += 2; }
    else if (at("MM")) { out += Pad(month, 2); i += 2; }
    else if (at("M")) { out += std::to_string(month); i += 1; }
    else if (at("dd")) { out += Pad(day, 2); i += 2; }
    else if (at("d")) { out += std::to_string(day); i += 1; }
    else if (at("HH") || at("hh")) { out += Pad(twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour, 2); i += 2; }
    else if (at("H") || at("h")) { out += std::to_string(twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour); i += 1; }
    else if (at("mm")) { out += Pad(minute, 2); i += 2; }
    else if (at("ss")) { out += Pad(second, 2); i += 2; }
    else if (at("AMPM")) { out += hour < 12 ? fs.TimeAMString : fs.TimePMString; i += 4; }
    else if (pattern[i] == '/') { out += fs.DateSeparator; ++i; }
    else if (pattern[i] == ':') { out += fs.TimeSeparator; ++i; }
    else { out += pattern[i]; ++i; }
  }
  return out;
}

}  // namespace

std::string DateToStr(double dateTime) { return FormatDateTime(RegionalSettings().ShortDateFormat, dateTime); }

std::string TimeToStr(double dateTime) { return FormatDateTime(RegionalSettings().LongTimeFormat, dateTime); }

std::string DateTimeToStr(double dateTime) {
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(dateTime, date, ms);
  if (ms == 0) return DateToStr(dateTime);
  return DateToStr(dateTime) + " " + TimeToStr(dateTime);
}

std::string TDAField::AsString() const {
  const auto& v = Value_;
  switch (v.kind) {
    case TDAValue::Kind::Null: return "";
    case TDAValue::Kind::Integer: return std::to_string(v.i);
    case TDAValue::Kind::Float: return FloatToStr(v.f);
    case TDAValue::Kind::Boolean: return v.b ? "True" : "False";
    case TDAValue::Kind::DateTime:
      if (Def_.DataType == TFieldType::ftDate) return DateToStr(v.f);
      if (Def_.DataType == TFieldType::ftTime) return TimeToStr(v.f);
      return DateTimeToStr(v.f);
    case TDAValue::Kind::Text:
    case TDAValue::Kind::Blob:
      return v.s;
  }
  return "";
}

std::int64_t TDAField::AsInteger() const {
  const auto& v = Value_;
  switch (v.kind) {
    case TDAValue::Kind::Null: return 0;
    case TDAValue::Kind::Integer: return v.i;
    case TDAValue::Kind::Float:
    case TDAValue::Kind::DateTime: return std::int64_t(std::llround(v.f));
    case TDAValue::Kind::Boolean: return v.b ? 1 : 0;
    default: {
      char* end = nullptr;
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
      const double d = std::strtod(v.s.c_str(), &end);
      if (v.s.empty() || *end) throw Exception("'" + v.s + "' is not a valid floating point value");
      return d;
    }
  }
}

bool TDAField::AsBoolean() const {
  const auto& v = Value_;
  if (v.kind == TDAValue::Kind::Boolean) return v.b;
  if (v.kind == TDAValue::Kind::Integer) return v.i != 0;
  return false;
}

}  // namespace qv
