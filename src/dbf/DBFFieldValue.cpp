// Field values, nulls and column descriptions of TDBFDBase: the rules every
// dialect shares. Dialects override GetFieldNull/GetFieldValue for their own
// letters and fall back to these.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbf/DBFDBase.h"
#include "dbf/DBFMemoFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// Treats every byte up to and including the space as blank, so NULs and control bytes are trimmed
// along with spaces.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A number as the field's text holds it: [sign] digits [sep digits] [e [sign] digits],
// with at least one mantissa digit; `sep` is the first "," or ".".
bool ParseNumber(const std::string& text, double& out) {
  // The first "," or "." becomes the decimal point; any second separator is left as it is and
  // makes the parse fail. For example, "-1,5e3" becomes "-1.5e3", the sign is taken, the body is
  // "1.5e3", and out is -1500.
  std::string s = text;
  const std::size_t sep = s.find_first_of(",.");
  if (sep != std::string::npos) s[sep] = '.';
  std::size_t i = 0;
  bool negative = false;
  // The sign is taken off here, so only the unsigned body goes to from_chars; it is put back at
  // the end.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t start = i;
  int digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits are counted before and after the point together, so "5.", ".5" and "1.25" pass, but a
  // lone "." or a bare sign does not.
  if (digits == 0) return false;
  // An exponent needs at least one digit after its optional sign, so "12e" and "12e+" are
  // rejected.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == expStart) return false;
    i = j;
  }
  // Anything left over, such as embedded blanks or a second separator, rejects the whole text.
  if (i != s.size()) return false;
  std::string body = s.substr(start);
  // from_chars takes no "+" in the exponent's place before digits only; it does accept "1.", ".5".
  if (!body.empty() && body[0] == '.') body.insert(body.begin(), '0');
  double v = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  // A magnitude too large for a double becomes infinity, with the sign applied below, rather than
  // counting as bad data.
  if (r.ec == std::errc::result_out_of_range) {
    v = HUGE_VAL;
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

// Accepts unsigned decimal digits only. The 9-character limit keeps the result below
// 1,000,000,000, so it cannot overflow an int.
bool ParseSmallInt(const std::string& s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

// Trims blanks at both ends of the raw field bytes. A field that is entirely blank gives an empty
// string, which several null checks below rely on.
std::string TDBFDBase::TrimmedField(int fieldNo) const {
  const char* p = reinterpret_cast<const char*>(FieldData(fieldNo));
  std::size_t b = 0, e = static_cast<std::size_t>(GetFieldLength(fieldNo));
  while (b < e && IsTrimmed(p[b])) ++b;
  while (e > b && IsTrimmed(p[e - 1])) --e;
  return std::string(p + b, e - b);
}

// The table's own encoding is used only for table text, and only when one is set. Otherwise the
// system ANSI encoding is used, cached by code page and fetched again if the system code page
// changes.
const TDBFEncoding& TDBFDBase::TextEncoding(bool tableText) const {
  if (tableText && FEncoding) return *FEncoding;
  const int ansi = SystemAnsiCodePage();
  if (!FAnsiEncoding || FAnsiCodePage != ansi) {
    FAnsiEncoding = &TDBFEncoding::Get(ansi);
    FAnsiCodePage = ansi;
  }
  return *FAnsiEncoding;
}

// Only trailing blanks are removed before decoding. Leading blanks are part of the value.
void TDBFDBase::DecodeText(int fieldNo, TDBFValue& value, bool tableText) const {
  const char* p = reinterpret_cast<const char*>(FieldData(fieldNo));
  std::size_t e = static_cast<std::size_t>(GetFieldLength(fieldNo));
  while (e > 0 && IsTrimmed(p[e - 1])) --e;
  value.Kind = vkString;
  TextEncoding(tableText).Decode(p, e, value.Text);
  // A UTF-8 field cut inside its last character leaves the blank before it.
  while (!value.Text.empty() && value.Text.back() == ' ') value.Text.pop_back();
}

// There are three outcomes: null for all asterisks or an allowed empty, integer 0 for an empty
// field that must not be null, and a float for everything else.
void TDBFDBase::DecodeNumber(int fieldNo, TDBFValue& value) {
  const std::string text = TrimmedField(fieldNo);
  // Asterisks are what a writer leaves for a number that did not fit the
  // field, and what GIS writers leave for a missing one: no value, not bad data.
  if (!text.empty() && text.find_first_not_of('*') == std::string::npos) {
    value.Kind = vkNull;
    return;
  }
  if (text.empty()) {
    if (EmptyMeansNull(GetFieldType(fieldNo), GetFieldFlags(fieldNo))) {
      value.Kind = vkNull;
    } else {
      value.Kind = vkInteger;
      value.Int = 0;
    }
    return;
  }
  value.Kind = vkFloat;
  // If DataError returns instead of throwing, the field reads as 0.0 and not as null.
  if (!ParseNumber(text, value.Float)) {
    DataError(fieldNo);
    value.Float = 0.0;
  }
}

void TDBFDBase::DecodeDate(int fieldNo, TDBFValue& value) {
  const char* p = reinterpret_cast<const char*>(FieldData(fieldNo));
  // At most the first 8 bytes are read, in the YYYYMMDD layout; any longer field is cut.
  std::string text(p, static_cast<std::size_t>(std::min(8, GetFieldLength(fieldNo))));
  std::size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(text[b])) ++b;
  while (e > b && IsTrimmed(text[e - 1])) --e;
  text = text.substr(b, e - b);
  value.Kind = vkDate;
  value.Float = 0.0;
  // A blank date and the "00000000" of GIS writers both mean "no date"; even
  // where the field may not be NULL, a made-up 1899-12-30 would be worse.
  if (text.empty() || text == "00000000") {
    value.Kind = vkNull;
    return;
  }
  int y = 0, m = 0, d = 0;
  const bool parsed = text.size() >= 7 && ParseSmallInt(text.substr(0, 4), y) &&
                      ParseSmallInt(text.substr(4, 2), m) && ParseSmallInt(text.substr(6, 2), d);
  double date = 0;
  // A year of 0 or a month or day that TryEncodeDate rejects is bad data. If DataError returns,
  // the value stays a date holding 0.0.
  if (!parsed || y == 0 || !TryEncodeDate(y, m, d, date)) {
    DataError(fieldNo);
    return;
  }
  value.Float = date;
}

void TDBFDBase::DecodeLogical(int fieldNo, TDBFValue& value) {
  // Only the first byte of the field decides the value.
  const char c = static_cast<char>(FieldData(fieldNo)[0]);
  // Every xBase program accepts either case of T/F and Y/N; "?" is "unknown".
  if (c != '\0' && std::strchr("TtYyFfNn", c) != nullptr) {
    value.Kind = vkBoolean;
    value.Bool = std::strchr("TtYy", c) != nullptr;
  } else if (c == '?') {
    value.Kind = vkNull;
  } else if (c == ' ') {
    if (EmptyMeansNull(GetFieldType(fieldNo), GetFieldFlags(fieldNo))) {
      value.Kind = vkNull;
    } else {
      value.Kind = vkBoolean;
      value.Bool = false;
    }
  } else {
    DataError(fieldNo);
    value.Kind = vkUnassigned;  // reads as false
  }
}

// The field holds the memo block number as blank-padded decimal text, for example "        42",
// which reads block 42 with length 0.
void TDBFDBase::DecodeMemoPointerText(int fieldNo, TDBFValue& value) {
  const std::string text = TrimmedField(fieldNo);
  std::uint32_t block = 0;
  if (!text.empty()) {
    std::uint64_t v = 0;
    // More than 10 digits, a non-digit, or a value above 32 bits is bad data. Such input falls
    // back to block 0, so nothing is read.
    bool ok = text.size() <= 10;
    for (char c : text) {
      if (c < '0' || c > '9') ok = false;
      if (ok) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!ok || v > 0xFFFFFFFFu) {
      DataError(fieldNo);
      v = 0;
    }
    block = static_cast<std::uint32_t>(v);
  }
  value.Kind = vkUnassigned;
  // Block 0 means no memo, and the value then stays unassigned.
  if (block > 0) ReadMemo(fieldNo, block, 0, value);
}

void TDBFDBase::ReadMemo(int fieldNo, std::uint32_t block, std::uint32_t length, TDBFValue& value) {
  // A memo field in a table opened without its memo file is an error, not a null.
  if (!FMemo) throw Exception("The table " + FFileName + " has no memo file to read the field \"" + GetFieldName(fieldNo) + "\" from");
  // Only text memos are converted to the system ANSI code page; converting
  // pictures and other binary contents would destroy them.
  const char type = GetFieldType(fieldNo);
  // Flag bit 0x04 on an M field marks binary content and turns translation off.
  const bool translate = type == 'M' && (GetFieldFlags(fieldNo) & 0x04) == 0;
  value.Kind = vkBlob;
  value.Text.clear();
  FMemo->Read(value.Text, block, length, translate);
}

// Null rules differ by type. A C field is null only when every byte is a space, so NUL bytes make
// it non-null even though TrimmedField would strip them. D and L look only at the first byte. Memo
// pointers are null when blank after trimming.
bool TDBFDBase::BaseFieldNull(int fieldNo) {
  const std::uint8_t* p = FieldData(fieldNo);
  const int len = GetFieldLength(fieldNo);
  switch (GetFieldType(fieldNo)) {
    case 'C':
      for (int i = 0; i < len; ++i)
        if (p[i] != ' ') return false;
      return true;
    case 'D':
    case 'L':
      return len > 0 && p[0] == ' ';
    case 'N':
    case 'F': {
      if (len == 0) return true;
      // A number may be written flush left ("12  ") or flush right ("  12");
      // the field remembers the first left-aligned value it met. A value is
      // null only when every byte is blank, whichever alignment.
      auto& align = FAlignments[static_cast<std::size_t>(fieldNo)];
      // The switch happens at most once per field, from naRight to naLeft, and it is a side effect
      // of the null test even when the value is not null.
      if (align == naRight && p[len - 1] == ' ' && p[0] != ' ') align = naLeft;
      for (int i = 0; i < len; ++i)
        if (p[i] != ' ') return false;
      return true;
    }
    case 'M':
    case 'B':
    case 'G':
      return TrimmedField(fieldNo).empty();
    default:
      // Types this base class does not know are never null here; dialects decide them in their own
      // overrides.
      return false;
  }
}

bool TDBFDBase::GetFieldNull(int fieldNo) { return BaseFieldNull(fieldNo); }

void TDBFDBase::GetFieldValue(int fieldNo, TDBFValue& value) {
  // Clearing first keeps a reused value from carrying old text or numbers into a decoder that sets
  // only some members.
  value.Clear();
  switch (GetFieldType(fieldNo)) {
    case 'C':
      DecodeText(fieldNo, value, true);
      return;
    case 'N':
    case 'F':
      DecodeNumber(fieldNo, value);
      return;
    case 'D':
      DecodeDate(fieldNo, value);
      return;
    case 'L':
      DecodeLogical(fieldNo, value);
      return;
    case 'M':
    case 'B':
    case 'G':
      DecodeMemoPointerText(fieldNo, value);
      return;
    default:
      UnknownType(fieldNo);
  }
}

TDBFValue TDBFDBase::GetFieldValue(int fieldNo) {
  TDBFValue value;
  GetFieldValue(fieldNo, value);
  return value;
}

std::string TDBFDBase::GetFieldAsString(int fieldNo) {
  // GetFieldNull is virtual, so the dialect's null rules apply; a null field gives an empty string
  // before any decoding.
  if (GetFieldNull(fieldNo)) return "";
  TDBFValue v;
  GetFieldValue(fieldNo, v);
  char buf[64];
  switch (v.Kind) {
    case vkString:
      return v.Text;
    case vkBlob:
      // Only M memos go through MemoText; B and G contents come back as their raw bytes.
      return GetFieldType(fieldNo) == 'M' ? MemoText(v.Text) : v.Text;
    case vkBytes:
      return v.Text;
    case vkInteger:
      return std::to_string(v.Int);
    case vkCurrency:
      // Currency is held as an integer in ten-thousandths, so Int 123456 prints as "12.3456".
      std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v.Int) / 10000.0);
      return buf;
    case vkFloat:
      std::snprintf(buf, sizeof buf, "%.15g", v.Float);
      return buf;
    case vkDate:
      return FormatIsoDate(v.Float);
    case vkDateTime:
      return FormatIsoTimestamp(v.Float, ' ');
    case vkBoolean:
      return v.Bool ? "True" : "False";
    default:
      return "";
  }
}

double TDBFDBase::GetFieldAsFloat(int fieldNo, bool forceIgnoreErrors) {
  // A blank field gives 0.0 without being decoded, so an empty field never raises a data error
  // here.
  if (TrimmedField(fieldNo).empty()) return 0.0;
  const bool saved = FOptions.IgnoreDataErrors;
  // The option is switched on only for this call, and it is restored on both the normal and the
  // exception path so the table's setting survives.
  if (forceIgnoreErrors) FOptions.IgnoreDataErrors = true;
  try {
    TDBFValue v;
    GetFieldValue(fieldNo, v);
    FOptions.IgnoreDataErrors = saved;
    return v.AsFloat();
  } catch (...) {
    FOptions.IgnoreDataErrors = saved;
    throw;
  }
}

void TDBFDBase::DescribeField(int fieldNo, int& idx, TDBFFieldDesc& desc) {
  (void)idx;
  const char type = GetFieldType(fieldNo);
  const std::uint8_t flags = GetFieldFlags(fieldNo);
  const bool vfp = FDBFFormat == dfVisualFoxPro;
  desc = TDBFFieldDesc();
  desc.Name = GetFieldName(fieldNo);
  if (FOptions.IdentifierCase == icLower) desc.Name = LowerCase(desc.Name);
  if (FOptions.IdentifierCase == icUpper) desc.Name = UpperCase(desc.Name);
  desc.StorageType = type;
  desc.FieldNo = fieldNo;
  desc.Scale = GetFieldNumDecimal(fieldNo);
  desc.IsKey = GetFieldIsKey(fieldNo);
  desc.Hidden = (flags & 0x01) != 0;
  // A field is required only when an empty value cannot mean null and the option forcing all
  // fields to be nullable is off.
  desc.Required = !EmptyMeansNull(type, flags) && !FOptions.AllFieldsAsNullable;
  // Types not listed keep a length of 0.
  if (type == 'C' || type == 'F' || type == 'N' || type == 'Q' || type == 'V') desc.Length = GetFieldLength(fieldNo);
  const bool autoIncFlag = vfp && (flags & 0x08) != 0;
  // In Visual FoxPro, flag bit 0x08 marks an auto-increment field. It overrides the type letter
  // and skips the type switch below.
  if (autoIncFlag) {
    desc.DataType = dtInteger;
    desc.IsAutoInc = true;
    return;
  }
  switch (type) {
    case 'C':
    case 'V':
      desc.DataType = dtString;
      break;
    case 'N':
    case 'F':
      desc.DataType = desc.Scale > 0 ? dtFloat : dtLargeInt;
      break;
    case 'I':
      desc.DataType = dtInteger;
      break;
    case '+':
      desc.DataType = dtInteger;
      desc.IsAutoInc = true;
      break;
    case 'O':
      desc.DataType = dtFloat;
      break;
    case 'Y':
      desc.DataType = dtCurrency;
      break;
    case 'D':
      desc.DataType = dtDate;
      break;
    case '@':
    case 'T':
      desc.DataType = dtDateTime;
      break;
    case 'L':
      desc.DataType = dtBoolean;
      break;
    case 'M':
      desc.DataType = dtMemo;
      break;
    case 'B':
      desc.DataType = vfp ? dtFloat : dtBlob;
      // A Visual FoxPro B field is a double. When it has no length but does have a decimal count,
      // the decimal count becomes its length.
      if (vfp && desc.Length == 0 && desc.Scale != 0) desc.Length += desc.Scale;
      break;
    case 'G':
    case 'P':
    case 'Q':
    case 'W':
      desc.DataType = dtBlob;
      break;
    case '0':
      desc.DataType = dtVarBytes;
      desc.Length = 0;
      break;
    default:
      // An unknown type letter throws, so a table with such a column cannot be described.
      throw Exception("Unknown field type " + std::string(1, type));
  }
}

// N and F fields with decimals become NUMERIC, so N with length 10 and 2 decimals gives
// "NUMERIC(10, 2)". With no decimals they are dtLargeInt and give BIGINT.
std::string DeclaredSqlType(const TDBFFieldDesc& desc) {
  switch (desc.DataType) {
    case dtString:
      return "VARCHAR(" + std::to_string(desc.Length) + ")";
    case dtFloat:
      if (desc.StorageType == 'N' || desc.StorageType == 'F')
        return "NUMERIC(" + std::to_string(desc.Length) + ", " + std::to_string(desc.Scale) + ")";
      return "DOUBLE";
    case dtLargeInt:
      return "BIGINT";
    case dtInteger:
      return "INTEGER";
    case dtCurrency:
      return "MONEY";
    case dtDate:
      return "DATE";
    case dtDateTime:
      return "DATETIME";
    case dtBoolean:
      return "BOOLEAN";
    case dtMemo:
      return "TEXT";
    case dtBlob:
      return "BLOB";
    case dtVarBytes:
      return "VARBYTES(" + std::to_string(desc.Length) + ")";
    default:
      return "";
  }
}

}  // namespace qv
