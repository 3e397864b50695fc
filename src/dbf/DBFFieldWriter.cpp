// Encoding values into the record buffer: the write side of each dialect's
// field rules (the read side is in DBFFieldValue.cpp and DBFDialects.cpp).
// Values arrive as the SQL engine hands them over: integers, doubles, UTF-8
// texts, blobs or NULL ("absent").
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbf/DBFCodePage.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFMemoFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// Day number of 0001-01-01 on the TDateTime scale; the '@' encoding counts days from it, with that
// day itself counted as day 1.
constexpr double kFirstDate = -693593.0;  // 0001-01-01

// Copies the double's bytes unchanged into an integer, so the Put helpers can write its exact bit
// pattern.
std::uint64_t BitsOf(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void PutLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((v >> (8 * i)) & 0xFF);
}
void PutLE64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = std::uint8_t((v >> (8 * i)) & 0xFF);
}
// Most significant byte first, the order the dBase VII binary fields use.
void PutBE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((v >> (8 * (3 - i))) & 0xFF);
}
void PutBE64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = std::uint8_t((v >> (8 * (7 - i))) & 0xFF);
}

// Text form of any value kind for character, date and memo fields. Floats keep 15 significant
// digits, booleans become "T" or "F", and date-times become an ISO timestamp with a space
// separator. Other kinds return their stored bytes.
std::string ValueText(const TDAValue& v) {
  char buf[40];
  switch (v.kind) {
    case TDAValue::Kind::Integer: return std::to_string(v.i);
    case TDAValue::Kind::Float:
      std::snprintf(buf, sizeof buf, "%.15g", v.f);
      return buf;
    case TDAValue::Kind::Boolean: return v.b ? "T" : "F";
    case TDAValue::Kind::DateTime: return FormatIsoTimestamp(v.f, ' ');
    default: return v.s;
  }
}

// Numeric form for the number, integer, currency and double fields. Text is trimmed and parsed,
// and a single comma becomes the decimal point only when no '.' is present. So "3,5" reads as 3.5,
// but "1,234.5" fails at the comma.
double ValueNumber(const TDAValue& v) {
  switch (v.kind) {
    case TDAValue::Kind::Integer: return double(v.i);
    case TDAValue::Kind::Float:
    case TDAValue::Kind::DateTime: return v.f;
    case TDAValue::Kind::Boolean: return v.b ? 1.0 : 0.0;
    default: {
      std::string t = Trim(v.s);
      const std::size_t comma = t.find(',');
      if (comma != std::string::npos && t.find('.') == std::string::npos) t[comma] = '.';
      char* end = nullptr;
      const double d = std::strtod(t.c_str(), &end);
      // strtod stops at the first character it cannot use. Any leftover text makes the value an
      // error. The explicit empty check is needed because strtod on "" would otherwise yield 0.
      if (t.empty() || !end || *end != '\0') throw Exception("'" + v.s + "' is not a valid floating point value");
      return d;
    }
  }
}

// General format with `digits` significant digits: "12.5", "1E20", "1.5E-7".
std::string GeneralFormat(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, v);
  std::string s = buf;
  // %G writes exponents such as "E+20" or "E-07". The sign is kept only when it is negative, and
  // leading zeros are dropped down to one digit, so "E+00" becomes "E0".
  const std::size_t e = s.find('E');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "E" + sign + exponent;
}

// Parses "yyyy-mm-dd[( |T)hh:nn[:ss[.zzz]]]" into a TDateTime; false when it does not parse.
bool ParseDateTimeText(const std::string& text, double& out) {
  const std::string t = Trim(text);
  int y = 0, m = 0, d = 0, hh = 0, nn = 0, ss = 0, ms = 0;
  char sep = 0;
  int consumed = 0;
  // %n records how far the date part reached, so the time part is checked from exactly there.
  // Single-digit months and days such as "2024-3-5" also scan here.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &consumed) != 3) return false;
  double date = 0;
  // TryEncodeDate rejects dates that do not exist, such as month 13 or February 30.
  if (!TryEncodeDate(y, m, d, date)) return false;
  std::size_t i = std::size_t(consumed);
  if (i < t.size()) {
    sep = t[i];
    if (sep != ' ' && sep != 'T') return false;
    const std::string rest = t.substr(i + 1);
    double frac = 0;
    // Hours and minutes are required; seconds and a fraction are optional. For "12:30:15.25", %lf
    // reads ".25", so ms becomes 250.
    const int got = std::sscanf(rest.c_str(), "%2d:%2d:%2d%lf", &hh, &nn, &ss, &frac);
    if (got < 2) return false;
    if (got == 4 && frac > 0 && frac < 1) ms = int(std::lround(frac * 1000));
    if (hh > 23 || nn > 59 || ss > 59) return false;
  }
  // The clamp keeps rounding inside the second: a fraction of .9996 rounds to 1000 ms and is
  // stored as 999.
  out = ComposeDateTime(date, ((std::int64_t(hh) * 60 + nn) * 60 + ss) * 1000 + std::min(ms, 999));
  return true;
}

// Integers and floats are taken as TDateTime day numbers as they stand; only text is parsed.
double ValueDateTime(const TDAValue& v) {
  if (v.kind == TDAValue::Kind::Float || v.kind == TDAValue::Kind::DateTime) return v.f;
  if (v.kind == TDAValue::Kind::Integer) return double(v.i);
  double out = 0;
  // Text that does not parse stands for the zero date, 1899-12-30 00:00.
  if (!ParseDateTimeText(v.s, out)) out = 0.0;
  return out;
}

// Numbers are true when non-zero. Text is compared upper-cased and trimmed against the listed
// spellings, and anything else, empty text included, fails with the field's name.
bool ValueBoolean(const TDAValue& v, const std::string& fieldName) {
  switch (v.kind) {
    case TDAValue::Kind::Integer: return v.i != 0;
    case TDAValue::Kind::Float: return v.f != 0;
    case TDAValue::Kind::Boolean: return v.b;
    default: {
      const std::string t = UpperCase(Trim(v.s));
      if (t == "T" || t == "Y" || t == "TRUE" || t == "YES" || t == "1" || t == ".T.") return true;
      if (t == "F" || t == "N" || t == "FALSE" || t == "NO" || t == "0" || t == ".F.") return false;
      throw Exception("'" + v.s + "' is not a valid logical value for the field \"" + fieldName + "\"");
    }
  }
}

}  // namespace

// Letters whose values go to the memo file, per dialect. 'B' is a memo letter everywhere except
// Visual FoxPro, where it is a binary double. 'W' is a memo letter only in Visual FoxPro and dBase
// VII.
bool IsMemoFieldLetter(TDBFFormat format, char letter) {
  switch (format) {
    case dfVisualFoxPro: return letter == 'M' || letter == 'G' || letter == 'W';
    case dfdBaseVII: return letter == 'M' || letter == 'B' || letter == 'W' || letter == 'G';
    default: return letter == 'M' || letter == 'B' || letter == 'G';
  }
}

// True when SetFieldValue has an encoding for the letter in this dialect. Memo letters are checked
// first, so 'B' counts for every dialect.
bool HasFieldWriteRule(TDBFFormat format, char letter) {
  if (IsMemoFieldLetter(format, letter)) return true;
  const bool vfp = format == dfVisualFoxPro;
  const bool db7 = format == dfdBaseVII;
  switch (letter) {
    case 'C': case 'D': case 'N': case 'F': case 'L': case '0': return true;
    case 'I': return vfp || db7;
    case '+': case 'O': case '@': return db7;
    case 'B': case 'Y': case 'T': case 'V': case 'Q': return vfp;
    default: return false;
  }
}

// Encodes one value into the current record buffer at the field's offset. Only the autoincrement
// cases write to disk directly, by rewriting the field descriptor; memo values go through
// WriteMemoValue. With generateAutoInc the counter supplies the value and `generated` receives it;
// without it, a given value is stored as is.
void TDBFDBase::SetFieldValue(int fieldNo, const TDAValue& value, bool generateAutoInc, TDAValue* generated) {
  const char type = GetFieldType(fieldNo);
  const int len = GetFieldLength(fieldNo);
  const std::size_t i = std::size_t(fieldNo);
  std::uint8_t* p = FCurrentRecordBuffer.data() + FOffsets[i];
  const bool absent = value.IsNull();
  const bool vfp = FDBFFormat == dfVisualFoxPro;
  const bool db7 = FDBFFormat == dfdBaseVII;
  const std::string name = GetFieldName(fieldNo);

  // Visual FoxPro keeps NULL in a bit of the null-flags field.
  const auto setBit = [&](int bit, bool on) {
    // Bits are numbered from 1, and 0 means the field has no bit. Bit 10, for example, is byte 1
    // with mask 0x02. Bits beyond the null-flags field's length are ignored.
    if (bit <= 0 || FNullMaskFieldIndex < 0) return;
    const int byte = (bit - 1) / 8;
    if (byte >= GetFieldLength(FNullMaskFieldIndex)) return;
    std::uint8_t& b = FCurrentRecordBuffer[std::size_t(FOffsets[std::size_t(FNullMaskFieldIndex)] + byte)];
    const std::uint8_t mask = std::uint8_t(1u << ((bit - 1) % 8));
    b = on ? std::uint8_t(b | mask) : std::uint8_t(b & ~mask);
  };
  // The null bit follows `absent` for every Visual FoxPro field, memo fields included, before the
  // value itself is encoded.
  if (vfp && i < FFieldNoToFieldMaskIndex.size()) setBit(FFieldNoToFieldMaskIndex[i], absent);

  // This check comes before the switch, so a memo 'B' never reaches the Visual FoxPro double case
  // below.
  if (IsMemoFieldLetter(FDBFFormat, type)) {
    WriteMemoValue(fieldNo, value);
    return;
  }
  switch (type) {
    case 'C': {
      // NULL leaves the field all spaces. Text is converted to the table's code page, and the copy
      // relies on FitText returning at most len bytes.
      std::memset(p, ' ', std::size_t(len));
      if (absent) return;
      const std::string bytes = FitText(EncodeText(ValueText(value), true), std::size_t(len));
      std::memcpy(p, bytes.data(), bytes.size());
      return;
    }
    case 'D': {
      std::memset(p, ' ', std::size_t(len));
      if (absent) return;
      std::string text = value.kind == TDAValue::Kind::Float || value.kind == TDAValue::Kind::DateTime
                             ? FormatIsoDate(value.f)
                             : ValueText(value);
      // Dashes are removed and the first eight characters kept: "2024-03-15 10:00" becomes
      // "20240315". "2024-3-5" becomes only six characters and is rejected.
      std::string digits;
      for (char c : text)
        if (c != '-') digits += c;
      digits = digits.substr(0, 8);
      int y = 0, m = 0, d = 0;
      double date = 0;
      const bool ok = digits.size() == 8 && digits.find_first_not_of("0123456789") == std::string::npos &&
                      std::sscanf(digits.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && TryEncodeDate(y, m, d, date);
      if (!ok) throw Exception("'" + text + "' is not a valid date for the field \"" + name + "\"");
      std::memcpy(p, digits.data(), std::min<std::size_t>(8, std::size_t(len)));
      return;
    }
    case 'N':
    case 'F': {
      std::memset(p, ' ', std::size_t(len));
      if (absent) return;
      // NaN and infinities are rejected before formatting.
      const double v = ValueNumber(value);
      if (!std::isfinite(v)) throw Exception("'" + ValueText(value) + "' cannot be stored in the field \"" + name + "\"");
      const std::string full = GeneralFormat(v, 15);
      std::string text;
      // Tries fewer significant digits until the text fits. For 3.14159 in length 4, "3.142" is
      // too long and "3.14" is stored. For 123456 in length 4, only "1E5" fits, and the check
      // below rejects it.
      for (int digits = std::min(len, 15); digits >= 1; --digits) {
        text = GeneralFormat(v, digits);
        if (int(text.size()) <= len) break;
      }
      // Fewer digits may round the fraction away, never the magnitude: a value
      // that only fits cut short or in exponent form would be stored wrong.
      if (int(text.size()) > len || (text.find('E') != std::string::npos && full.find('E') == std::string::npos))
        throw Exception(Fmt("Value %s does not fit the field \"%s\" (%c, length %d)", full.c_str(), name.c_str(), type,
                            len));
      // Right-aligned in spaces unless the field's alignment is naLeft.
      const bool left = FAlignments[i] == naLeft;
      std::memcpy(p + (left ? 0 : len - int(text.size())), text.data(), text.size());
      return;
    }
    case 'L':
      p[0] = absent ? ' ' : (ValueBoolean(value, name) ? 'T' : 'F');
      return;
    case 'I': {
      // Visual FoxPro integers are little-endian. Flag 0x08 selects the counter kept in descriptor
      // bytes 19 to 22, with the step in byte 23.
      if (vfp) {
        const std::uint8_t flags = GetFieldFlags(fieldNo);
        if (flags & 0x08) {
          if (!generateAutoInc) {
            // Without generation, NULL leaves the stored bytes as they are.
            if (!absent) PutLE32(p, std::uint32_t(std::int32_t(std::llround(ValueNumber(value)))));
            return;
          }
          std::uint8_t* d = &FFields[i * std::size_t(FFieldSize)];
          const std::uint32_t next = GetLE32(d + 19);
          // A step byte of 0 counts as 1. With the counter at 5, the record gets 5 and the
          // descriptor keeps 6.
          const std::uint8_t step = d[23] == 0 ? 1 : d[23];
          PutLE32(p, next);
          PutLE32(d + 19, next + step);
          WriteDescriptor(fieldNo);
          if (generated) *generated = TDAValue::Int(std::int32_t(next));
          // The record now holds a value, so its null bit is cleared even when `value` was NULL.
          setBit(FFieldNoToFieldMaskIndex[i], false);
          return;
        }
        PutLE32(p, absent ? 0u : std::uint32_t(std::int32_t(std::llround(ValueNumber(value)))));
        return;
      }
      if (db7) {
        if (absent) {
          PutBE32(p, 0);
          return;
        }
        // Flipping the sign bit makes big-endian byte order follow numeric order: -1 is stored as
        // 0x7FFFFFFF, 0 as 0x80000000 and 1 as 0x80000001.
        const auto v = std::int32_t(std::llround(ValueNumber(value)));
        PutBE32(p, std::uint32_t(v) ^ 0x80000000u);
        return;
      }
      // Other dialects have no 'I' encoding and fall through to the unknown-type error.
      break;
    }
    case '+': {
      if (!db7) break;
      if (!generateAutoInc) {
        // Only a rewrite of the table hands a stored number back.
        if (!absent) PutBE32(p, std::uint32_t(std::llround(ValueNumber(value))) | 0x80000000u);
        return;
      }
      std::uint8_t* d = &FFields[i * std::size_t(FFieldSize)];
      // The dBase VII counter is little-endian at descriptor byte 40, and a stored 0 counts as 1.
      // From 0, the record gets 0x80000001 and the counter becomes 2.
      std::uint32_t next = GetLE32(d + 40);
      if (next == 0) next = 1;
      PutBE32(p, next | 0x80000000u);
      PutLE32(d + 40, next + 1);
      WriteDescriptor(fieldNo);
      if (generated) *generated = TDAValue::Int(std::int32_t(next));
      return;
    }
    case 'O': {
      if (!db7) break;
      const double v = absent ? 0.0 : ValueNumber(value);
      std::uint64_t bits = BitsOf(v);
      // Positive doubles get the sign bit set and negative ones are fully inverted, so unsigned
      // byte order matches numeric order: -1.0 < 0.0 < 1.0. NULL is stored as 0.0's encoding,
      // 0x8000000000000000.
      bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
      PutBE64(p, bits);
      return;
    }
    case '@': {
      if (!db7) break;
      if (absent) {
        std::memset(p, 0, 8);
        return;
      }
      double date = 0;
      std::int64_t ms = 0;
      SplitDateTime(ValueDateTime(value), date, ms);
      // Milliseconds as a double, counting 0001-01-01 as day 1: half a second into that day is
      // stored as 86400500. No sign transform is applied here.
      const double stored = (date - kFirstDate + 1) * 86400000.0 + double(ms);
      PutBE64(p, BitsOf(stored));
      return;
    }
    case 'B':  // Visual FoxPro double
      // Reached only in Visual FoxPro, since every other dialect treats 'B' as memo. NULL is
      // stored as 0.0.
      PutLE64(p, BitsOf(absent ? 0.0 : ValueNumber(value)));
      return;
    case 'Y': {
      if (!vfp) break;
      const double v = absent ? 0.0 : ValueNumber(value);
      // Scaled by 10000 and rounded: 12.34567 is stored as 123457, in two's complement for
      // negative amounts.
      PutLE64(p, std::uint64_t(std::llround(v * 10000.0)));
      return;
    }
    case 'T': {
      if (!vfp) break;
      if (absent) {
        std::memset(p, 0, 8);
        return;
      }
      double date = 0;
      std::int64_t ms = 0;
      SplitDateTime(ValueDateTime(value), date, ms);
      // Two little-endian words: the day count offset by 2415019, then milliseconds since
      // midnight.
      PutLE32(p, std::uint32_t(std::int64_t(date) + 2415019));
      PutLE32(p + 4, std::uint32_t(ms));
      return;
    }
    case 'V':
    case 'Q': {
      if (!vfp) break;
      // A set length bit means the last byte holds the real length instead of data.
      const int lenBit = i < FFieldNoToFieldHasLenIndex.size() ? FFieldNoToFieldHasLenIndex[i] : 0;
      if (absent) {
        // A NULL 'Q' keeps its old bytes; only the null bit marks it.
        if (type == 'Q') return;
        std::memset(p, ' ', std::size_t(len));
        p[len - 1] = 0;
        setBit(lenBit, true);
        return;
      }
      // 'V' takes encoded text padded with spaces; 'Q' takes the raw bytes unpadded. Either is cut
      // to len.
      std::string bytes = type == 'V' ? FitText(EncodeText(ValueText(value), true), std::size_t(len)) : value.s;
      if (int(bytes.size()) > len) bytes.resize(std::size_t(len));
      if (type == 'V') std::memset(p, ' ', std::size_t(len));
      std::memcpy(p, bytes.data(), bytes.size());
      // In a length-10 field, "abc" leaves p[9] = 3 with the length bit set. A value of exactly
      // len bytes uses the last byte as data and clears the bit.
      if (int(bytes.size()) < len) {
        p[len - 1] = std::uint8_t(bytes.size());
        setBit(lenBit, true);
      } else {
        setBit(lenBit, false);
      }
      return;
    }
    // The null-flags field is changed only through setBit.
    case '0':
      return;
    case 'P':
      throw Exception(Fmt("Type %c not implemented yet", type));
    default:
      break;
  }
  throw Exception(Fmt("Unknown type %c", type));
}

// Stores a memo value and the record's pointer to it. 'M' fields without flag 0x04 hold text in
// the table's code page; other memo fields hold raw bytes. NULL and empty text or blob values both
// mean no memo.
void TDBFDBase::WriteMemoValue(int fieldNo, const TDAValue& value) {
  const char type = GetFieldType(fieldNo);
  const bool textMemo = type == 'M' && (GetFieldFlags(fieldNo) & 0x04) == 0;
  const bool emptyNew = value.IsNull() || (value.s.empty() && (value.kind == TDAValue::Kind::Text ||
                                                              value.kind == TDAValue::Kind::Blob));
  const bool storedNull = FCurrentRecNo < FRecordCount && GetFieldNull(fieldNo);
  // Memo blocks are never reused, so rewriting an unchanged memo would only grow the file. New
  // records skip this comparison.
  if (FCurrentRecNo < FRecordCount) {
    // A record being edited: keep the stored pointer when nothing changes.
    if (storedNull && emptyNew) return;
    if (!storedNull && !emptyNew) {
      TDBFValue old;
      bool readable = true;
      try {
        GetFieldValue(fieldNo, old);
      } catch (const std::exception&) {
        readable = false;
      }
      if (readable) {
        // The stored text is decoded to UTF-8 so it compares like for like with the new value. An
        // unreadable old memo is simply replaced.
        const std::string oldText =
            textMemo ? TextEncoding(true).Decode(old.Text) : old.Text;
        const std::string newText = value.kind == TDAValue::Kind::Text || value.kind == TDAValue::Kind::Blob
                                        ? value.s
                                        : ValueText(value);
        if (oldText == newText) return;
      }
    }
  }
  if (emptyNew) {
    WriteMemoPointer(fieldNo, 0, 0);
    return;
  }
  // Checked only after the empty case, so clearing a memo works without a memo file.
  if (!FMemo)
    throw Exception("The table " + FFileName + " has no memo file to write the field \"" + GetFieldName(fieldNo) +
                    "\" to");
  std::string bytes;
  if (value.kind == TDAValue::Kind::Blob)
    bytes = value.s;
  else
    bytes = textMemo ? EncodeText(ValueText(value), true) : ValueText(value);
  const std::uint32_t block = FMemo->Write(bytes);
  WriteMemoPointer(fieldNo, block, std::uint32_t(bytes.size()));
}

// Writes one of three pointer layouts into the record. Visual FoxPro 4-byte fields get a
// little-endian block number. HiPer-Six 10-byte 'M' fields get 1, 0, the LE32 length and the LE32
// block. All other fields get the decimal block number.
void TDBFDBase::WriteMemoPointer(int fieldNo, std::uint32_t block, std::uint32_t length) {
  const int len = GetFieldLength(fieldNo);
  std::uint8_t* p = FCurrentRecordBuffer.data() + FOffsets[std::size_t(fieldNo)];
  if (FDBFFormat == dfVisualFoxPro && len == 4) {
    PutLE32(p, block);
    return;
  }
  std::memset(p, ' ', std::size_t(len));
  if (FDBFFormat == dfHiPerSix && GetFieldType(fieldNo) == 'M' && len == 10) {
    // An empty HiPer-Six memo stays all spaces.
    if (length == 0) return;
    p[0] = 1;
    p[1] = 0;
    PutLE32(p + 2, length);
    PutLE32(p + 6, block);
    return;
  }
  // Block 0 leaves spaces, except in Codebase, which stores "0".
  if (block == 0 && FDBFFormat != dfCodebase) return;
  const std::string digits = std::to_string(block);
  if (int(digits.size()) > len)
    throw Exception(Fmt("Memo block %u does not fit the field \"%s\" of length %d", block,
                        GetFieldName(fieldNo).c_str(), len));
  // Right-aligned: block 123 in length 10 becomes "       123".
  std::memcpy(p + len - int(digits.size()), digits.data(), digits.size());
}

}  // namespace qv
