/*
 * Converts the model's small value types to text and back: error codes to and from their "#..."
 * texts, zero-based cell coordinates to and from A1 references, and numbers to and from invariant
 * or regional text. The error table is indexed by the enum's ordinal, so its order must match
 * TBookCellError.
 */
#include "workbook/model/XLSTypes.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/RegionalSettings.h"

namespace qv {

namespace {
const char* const kErrorTexts[] = {"#UNKNOWN!", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                   "#NAME?",    "#NUM!",  "#N/A",    "#GETTING_DATA"};
}

const char* CellErrorText(TBookCellError e) {
  const int i = static_cast<int>(e);
  // Any ordinal outside 0..errGettingData falls back to "#UNKNOWN!".
  return i >= 0 && i <= errGettingData ? kErrorTexts[i] : kErrorTexts[0];
}

bool CellErrorFromText(const std::string& text, TBookCellError& e) {
  // The search starts at errNull, so "#UNKNOWN!" never parses as an error.
  for (int i = errNull; i <= errGettingData; ++i)
    if (text == kErrorTexts[i]) {
      e = static_cast<TBookCellError>(i);
      return true;
    }
  return false;
}

std::string ColumnLetters(int col) {
  std::string s;
  // This is base 26 with digits 1..26 and no zero. For col 27, n is 28, so the last letter is 'B'
  // (27 % 26); then n is 1, which gives 'A', so the result is "AB".
  unsigned n = static_cast<unsigned>(col) + 1;
  while (n > 0) {
    s.insert(s.begin(), char('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return s;
}

std::string CellRef(int col, int row) { return ColumnLetters(col) + std::to_string(static_cast<long long>(row) + 1); }

bool ParseCellRef(const std::string& ref, int& col, int& row) {
  std::size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  long long c = 0;
  std::size_t letters = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    // Masking with 0x1F gives 1..26 for upper and lower case alike. "XFD" is 24*676 + 6*26 + 4 =
    // 16384, which is column 16383.
    c = c * 26 + ((ref[i] & 0x1F)) ;
    if (++letters > 4) return false;
    ++i;
  }
  if (i < ref.size() && ref[i] == '$') ++i;
  long long r = 0;
  std::size_t digits = 0;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
    r = r * 10 + (ref[i] - '0');
    if (++digits > 9) return false;
    ++i;
  }
  // Rejects row 0, a reference with no letters or no digits, and trailing text such as "B2:C3".
  if (!letters || !digits || i != ref.size() || r < 1) return false;
  col = static_cast<int>(c - 1);
  row = static_cast<int>(r - 1);
  return true;
}

std::string FloatToXml(double v) {
  // This also covers -0.0, which to_chars would write as "-0".
  if (v == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, res.ptr);
}

std::string FloatToStrGeneral(double v) {
  std::string s = FloatToXml(v);
  const auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    // "1e-05" becomes "1E-5" and "1e+20" becomes "1E20". The sign is kept only when negative, and
    // leading exponent zeros are dropped while at least one digit stays.
    std::size_t k = (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ? 1 : 0;
    while (k + 1 < ex.size() && ex[k] == '0') ++k;
    s = mant + "E" + (neg ? "-" : "") + ex.substr(k);
  }
  const char sep = RegionalSettings().DecimalSeparator;
  for (auto& c : s)
    if (c == '.') c = sep;
  return s;
}

bool XmlToFloat(const std::string& text, double& v) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && (*b == ' ' || *b == '\t' || *b == '\r' || *b == '\n')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n')) --e;
  // from_chars accepts no leading '+', so it is skipped here.
  if (b < e && *b == '+') ++b;
  if (b == e) return false;
  auto res = std::from_chars(b, e, v, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == e;
}

}  // namespace qv
