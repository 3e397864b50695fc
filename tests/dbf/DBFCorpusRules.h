#pragma once
// The DBF-level reading rules of the corpus comparisons (tests/dbf/DBFCorpusTest.cpp
// and the export test): a value as our table reader gives it and as the
// independent reader saw it, both in one notation ("null", "s:text", "n:1.5",
// "d:2020-01-01", "t:2020-01-01T12:00:00", "b:true", "x:hex", "L:len:head"),
// and the differences between the two that follow from this engine's reading
// rules.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "JsonLite.h"
#include "dbf/DBFCodePage.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFTypes.h"
#include "dbf/DBFValue.h"
#include "platform/CodePage.h"

namespace qvtest::corpus {

using namespace qv;

struct KnownDifference {
  const char* File;   // path below the corpus folder
  const char* Field;  // field name, "*" for the whole table, "#rows" for the live row count
  const char* Reason;
  TDBFFormat RetryFormat = dfAuto;  // "*" entries: the table is read with this format instead
};

// The differences the DBF comparison lists, with their reasons.
inline const KnownDifference kKnownDifferences[] = {
#include "DBFCorpusKnown.inc"
};

inline const KnownDifference* FindKnown(const std::string& file, const std::string& field) {
  for (const auto& k : kKnownDifferences)
    if (file == k.File && field == k.Field) return &k;
  return nullptr;
}

// A field-level or whole-table entry (one without a retry format) explains the field.
inline bool IsKnown(const std::string& file, const std::string& field) {
  if (FindKnown(file, field)) return true;
  const KnownDifference* whole = FindKnown(file, "*");
  return whole && whole->RetryFormat == dfAuto;
}

inline std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

inline std::string Num(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Our table reader's value of field i of the current record.
inline std::string Ours(TDBFDBase& table, int i, const TDBFFieldDesc& desc) {
  if (table.GetFieldNull(i)) return "null";
  TDBFValue v;
  table.GetFieldValue(i, v);
  switch (v.Kind) {
    case vkNull:
      return "null";
    case vkUnassigned:
      if (desc.DataType == dtBoolean) return "b:false";
      if (desc.DataType == dtMemo) return "s:";
      if (desc.DataType == dtBlob) return "x:";
      return "null";
    case vkString:
      return "s:" + v.Text;
    case vkInteger:
      return "n:" + Num(static_cast<double>(v.Int));
    case vkFloat:
      return "n:" + Num(v.Float);
    case vkCurrency:
      return "n:" + Num(static_cast<double>(v.Int) / 10000.0);
    case vkDate:
      return "d:" + FormatIsoDate(v.Float);
    case vkDateTime:
      return "t:" + FormatIsoTimestamp(v.Float);
    case vkBoolean:
      return v.Bool ? "b:true" : "b:false";
    case vkBlob:
      if (desc.DataType == dtMemo) return "s:" + table.MemoText(v.Text);
      return "x:" + Hex(v.Text);
    case vkBytes:
      return "x:" + Hex(v.Text);
  }
  return "?";
}

// Bytes of a text the reference decoded with latin-1 (one byte per character).
inline std::string Latin1Bytes(const std::string& utf8) { return Utf8ToCodePage(utf8, 28591); }

// The reference's value; "?" when it could not parse the bytes.
inline std::string Expected(const Json& j, const std::function<std::string(const std::string&)>& text) {
  switch (j.K) {
    case Json::Null:
      return "null";
    case Json::Bool:
      return j.B ? "b:true" : "b:false";
    case Json::Number:
      return "n:" + Num(std::strtod(j.S.c_str(), nullptr));
    case Json::String:
      return "s:" + text(j.S);
    case Json::Object:
      if (const Json* d = j.Find("date")) return "d:" + d->S;
      if (const Json* d = j.Find("datetime")) {
        std::string s = d->S;  // microseconds printed; milliseconds kept
        const std::size_t dot = s.find('.');
        if (dot != std::string::npos) {
          std::string frac = s.substr(dot + 1, 3);
          s = s.substr(0, dot);
          if (frac != "000") s += "." + frac;
        }
        return "t:" + s;
      }
      if (const Json* d = j.Find("decimal")) return "n:" + Num(std::strtod(d->S.c_str(), nullptr));
      if (const Json* d = j.Find("text_len")) return "L:" + d->S + ":" + text(j.Find("text_head")->S);
      if (const Json* d = j.Find("bytes_hex")) return "x:" + d->S;
      if (j.Find("invalid_bytes_hex")) return "?";
      return "?object";
    default:
      return "?array";
  }
}

inline std::size_t CodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

inline bool Same(const std::string& ours, const std::string& expected) {
  if (ours == expected) return true;
  if (expected.rfind("L:", 0) == 0 && ours.rfind("s:", 0) == 0) {
    const std::size_t colon = expected.find(':', 2);
    const std::size_t length = std::stoul(expected.substr(2, colon - 2));
    const std::string head = expected.substr(colon + 1);
    const std::string text = ours.substr(2);
    return CodePoints(text) == length && text.compare(0, head.size(), head) == 0;
  }
  if (ours.rfind("n:", 0) == 0 && expected.rfind("n:", 0) == 0) {
    const double a = std::strtod(ours.c_str() + 2, nullptr), b = std::strtod(expected.c_str() + 2, nullptr);
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
  }
  return false;
}

// Differences that follow from the reading rules whatever the table: blank C
// fields are NULL outside Visual FoxPro, blanks of non-nullable Visual FoxPro
// fields are the type's empty value, unreadable numbers and logical bytes are
// data errors.
inline bool DocumentedRule(TDBFDBase& table, int i, const std::string& ours, const std::string& expected) {
  const char type = table.GetFieldType(i);
  const bool vfp = table.DBFFormat() == dfVisualFoxPro;
  const std::uint8_t* raw = table.RecordBuffer().data() + table.GetFieldOffset(i);
  // An all-blank C field is NULL outside Visual FoxPro.
  if (!vfp && type == 'C' && ours == "null" && expected == "s:") return true;
  // Visual FoxPro fields that are not nullable read blanks as the type's empty
  // value (dates and date-times excepted: no date is made up).
  if (vfp && !table.GetFieldNullable(i) && expected == "null" && (ours == "n:0" || ours == "b:false" || ours == "s:"))
    return true;
  // The reference ignores the Visual FoxPro null flags.
  if (vfp && table.GetFieldNullable(i) && ours == "null") return true;
  // A logical byte outside T, F, Y, N (either case), "?" and blank is a data error: false.
  if (type == 'L' && ours == "b:false" && std::string("TtFfYyNn? ").find(static_cast<char>(raw[0])) == std::string::npos)
    return true;
  return false;
}

// The reference's value as this engine's rules present it: Visual FoxPro
// date-times rounded to whole seconds (ties to even), V texts right-trimmed.
inline std::string AsDocumented(TDBFDBase& table, int i, std::string expected) {
  const char type = table.GetFieldType(i);
  if (type == 'T' && expected.rfind("t:", 0) == 0 && expected.size() > 21) {
    int y, mo, d, h, mi, sec, ms = 0;
    if (std::sscanf(expected.c_str(), "t:%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &ms) >= 6) {
      double date = 0;
      TryEncodeDate(y, mo, d, date);
      std::int64_t total = ((h * 60 + mi) * 60 + sec) * 1000LL + ms;
      std::int64_t s = total / 1000;
      const std::int64_t rest = total % 1000;
      if (rest > 500 || (rest == 500 && s % 2 != 0)) ++s;
      return "t:" + FormatIsoTimestamp(ComposeDateTime(date, s * 1000));
    }
  }
  if (type == 'V' && expected.rfind("s:", 0) == 0) {
    while (expected.size() > 2 && static_cast<unsigned char>(expected.back()) <= ' ') expected.pop_back();
  }
  return expected;
}

}  // namespace qvtest::corpus
