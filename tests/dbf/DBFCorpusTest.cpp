// Every table of the shared DBF corpus, read as the program's logon reads it
// (IgnoreDataErrors and IgnoreMetadataErrors on), compared with what an
// independent reader saw (expected/<file>.json). The reference is sometimes
// wrong; each difference where this engine follows the documented rules is
// listed in kKnownDifferences with its reason.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "DBFTestUtil.h"
#include "JsonLite.h"
#include "dbf/DBFDBase.h"
#include "dbf/IndexFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

using namespace qv;
using qvtest::Json;

namespace {

const std::string kCorpus = std::string(QUORVANE_SHARED_DIR) + "/corpus";

struct KnownDifference {
  const char* File;   // path below the corpus folder
  const char* Field;  // field name, "*" for the whole table, "#rows" for the live row count
  const char* Reason;
  TDBFFormat RetryFormat = dfAuto;  // "*" entries: compare values read with this format instead
};

// Where this engine and the reference reader disagree and the engine follows
// the documented reading rules.
const KnownDifference kKnownDifferences[] = {
#include "DBFCorpusKnown.inc"
};

std::set<const KnownDifference*>& UsedKnown() {
  static std::set<const KnownDifference*> used;
  return used;
}

const KnownDifference* FindKnown(const std::string& file, const std::string& field) {
  for (const auto& k : kKnownDifferences)
    if (file == k.File && field == k.Field) return &k;
  return nullptr;
}

bool IsKnown(const std::string& file, const std::string& field) {
  const KnownDifference* hit = FindKnown(file, field);
  const KnownDifference* whole = FindKnown(file, "*");
  if (!hit && whole && whole->RetryFormat == dfAuto) hit = whole;
  if (hit) UsedKnown().insert(hit);
  return hit != nullptr;
}

void ListJson(const std::string& dir, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListJson(path, rel + name + "/", out);
    else if (name.size() > 5 && name.substr(name.size() - 5) == ".json")
      out.push_back(rel + name);
  }
  ::closedir(d);
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

std::string Num(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Our value in the comparison notation: "null", "s:text", "n:1.5", "d:2020-01-01",
// "t:2020-01-01T12:00:00", "b:true", "x:hex".
std::string Ours(TDBFDBase& table, int i, const TDBFFieldDesc& desc) {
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
      if (desc.DataType == dtMemo) return "s:" + TDBFEncoding::Get(SystemAnsiCodePage()).Decode(v.Text);
      return "x:" + Hex(v.Text);
    case vkBytes:
      return "x:" + Hex(v.Text);
  }
  return "?";
}

// Bytes of a text the reference decoded with latin-1 (one byte per character).
std::string Latin1Bytes(const std::string& utf8) { return Utf8ToCodePage(utf8, 28591); }

std::string Expected(const Json& j, const std::function<std::string(const std::string&)>& text) {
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
        std::string s = d->S;  // Python prints microseconds; we print milliseconds
        const std::size_t dot = s.find('.');
        if (dot != std::string::npos) {
          std::string frac = s.substr(dot + 1, 3);
          s = s.substr(0, dot);
          if (frac != "000") s += "." + frac;
        }
        return "t:" + s;
      }
      if (const Json* d = j.Find("decimal")) return "n:" + Num(std::strtod(d->S.c_str(), nullptr));
      // Long texts: their length in characters and their first characters.
      if (const Json* d = j.Find("text_len")) return "L:" + d->S + ":" + text(j.Find("text_head")->S);
      if (const Json* d = j.Find("bytes_hex")) return "x:" + d->S;
      if (j.Find("invalid_bytes_hex")) return "?";
      return "?object";
    default:
      return "?array";
  }
}

std::size_t CodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool Same(const std::string& ours, const std::string& expected) {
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

// Differences that follow from the documented reading rules, whatever the
// table: true when `ours` is what the rules give for the field.
bool DocumentedRule(TDBFDBase& table, int i, const std::string& ours, const std::string& expected) {
  const char type = table.GetFieldType(i);
  const bool vfp = table.DBFFormat() == dfVisualFoxPro;
  const std::uint8_t* raw = table.RecordBuffer().data() + table.GetFieldOffset(i);
  // An all-blank C field is NULL outside Visual FoxPro.
  if (!vfp && type == 'C' && ours == "null" && expected == "s:") return true;
  // Visual FoxPro fields that are not nullable have no NULL: blanks read as
  // the type's empty value (0, 1899-12-30, false, "").
  if (vfp && !table.GetFieldNullable(i) && expected == "null" &&
      (ours == "n:0" || ours == "d:1899-12-30" || ours == "t:1899-12-30T00:00:00" || ours == "b:false" ||
       ours == "s:"))
    return true;
  // The reference ignores the Visual FoxPro null flags.
  if (vfp && table.GetFieldNullable(i) && ours == "null") return true;
  // Unreadable numbers ("**********") are data errors read as 0.
  if ((type == 'N' || type == 'F') && ours == "n:0" && expected == "null") return true;
  // A logical byte other than T, F or blank is a data error: false.
  if (type == 'L' && ours == "b:false" && raw[0] != 'T' && raw[0] != 'F' && raw[0] != ' ') return true;
  return false;
}

// The reference's value rewritten the way the documented rules present it:
// Visual FoxPro date-times rounded to whole seconds (ties to even), V texts
// right-trimmed.
std::string AsDocumented(TDBFDBase& table, int i, std::string expected) {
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

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The sidecar ".cpg" names the encoding a shapefile's writer used; the table
// itself says code page 0 (system ANSI). Returns the code page it names, 0 when none.
int SidecarCodePage(const std::string& dbfPath) {
  const std::string stem = dbfPath.substr(0, dbfPath.size() - 4);
  std::ifstream f(stem + ".cpg");
  if (!f) return 0;
  std::string text;
  std::getline(f, text);
  if (text.rfind("UTF-8", 0) == 0 || text.rfind("utf-8", 0) == 0) return 65001;
  if (text.rfind("ANSI ", 0) == 0) return std::atoi(text.c_str() + 5);
  return 0;
}

struct TableResult {
  std::vector<std::string> Problems;  // unexplained differences
  int Compared = 0;
};

void CompareTable(const std::string& rel, const Json& exp, TableResult& result) {
  const std::string file = exp.Find("file")->S;
  const std::string path = kCorpus + "/" + file;
  std::set<std::string> reported;  // one line per field is enough
  auto problem = [&](const std::string& field, const std::string& text) {
    if (IsKnown(file, field) || !reported.insert(field).second) return;
    result.Problems.push_back(file + " [" + field + "] " + text);
  };

  TDBFOptions options;
  options.IgnoreDataErrors = true;
  options.IgnoreMetadataErrors = true;
  // The corpus copied tables without all their index files, and the reference
  // readers ignore indexes: read the tables as the switch IgnoreIndexErrors does.
  const bool savedIgnoreIndex = IgnoreIndexErrors();
  SetIgnoreIndexErrors(true);
  struct RestoreIgnoreIndex {
    bool value;
    ~RestoreIgnoreIndex() { SetIgnoreIndexErrors(value); }
  } restoreIndex{savedIgnoreIndex};
  const int sidecar = SidecarCodePage(path);
  const int savedAnsi = SystemAnsiCodePage();
  if (sidecar == 65001) SetSystemAnsiCodePage(65001);
  if (sidecar != 0 && sidecar != 65001) TryDBFCodePageFromCodePage(sidecar, options.CodePage);
  struct RestoreAnsi {
    int cp;
    ~RestoreAnsi() { SetSystemAnsiCodePage(cp); }
  } restore{savedAnsi};

  const KnownDifference* known = FindKnown(file, "*");
  std::unique_ptr<TDBFDBase> table;
  std::string openError;
  try {
    TDBFFormat format = dfAuto;
    if (known && known->RetryFormat != dfAuto) {
      format = known->RetryFormat;
      UsedKnown().insert(known);
    }
    table = OpenDBFTable(path, options, format);
  } catch (const Exception& e) {
    openError = e.Message();
  }

  const bool referenceFailed = exp.Find("dbfread_error") != nullptr;
  const Json* options_ = exp.Find("dbfread_options");
  const bool missingMemo = options_ && options_->Find("ignore_missing_memofile");
  if (!table) {
    if (referenceFailed) return;  // neither reads it; ours fails with a message, not a crash
    // A table whose header marks memo files cannot be opened without them.
    if (missingMemo && openError.find("Cannot open file") != std::string::npos) return;
    problem("*", "cannot open: " + openError);
    return;
  }

  const int fieldCount = table->GetFieldCount();
  std::vector<TDBFFieldDesc> descs(static_cast<std::size_t>(fieldCount));
  int idx = 1;
  for (int i = 0; i < fieldCount; ++i) table->DescribeField(i, idx, descs[static_cast<std::size_t>(i)]);

  const Json* fields = exp.Find("fields");
  if (!referenceFailed) {
    // Fields: types and sizes as the reference saw them.
    if (static_cast<int>(fields->A.size()) != fieldCount) {
      problem("*", "field count " + std::to_string(fieldCount) + " vs " + std::to_string(fields->A.size()));
      return;
    }
    for (int i = 0; i < fieldCount; ++i) {
      const Json& f = fields->A[static_cast<std::size_t>(i)];
      if (f.Find("type")->S != std::string(1, table->GetFieldType(i)) ||
          f.Find("length")->Num() != table->GetFieldLength(i))
        problem(table->GetFieldName(i), "descriptor differs");
    }
  }

  // Text: the reference decoded with the encoding it was told; when that was a
  // byte-for-byte fallback (latin-1), compare after decoding the same bytes the
  // way this engine does.
  const Json* told = options_ ? options_->Find("encoding") : nullptr;
  const bool latin1 = told && told->S == "latin-1";
  const int ourCodePage = table->TableCodePage() ? table->TableCodePage() : SystemAnsiCodePage();
  auto text = [&](const std::string& s) {
    if (!latin1) return s;
    return TDBFEncoding::Get(ourCodePage).Decode(Latin1Bytes(s));
  };
  const Json* firstRows = exp.Find("first_rows");

  // Every record is read; the first live ones are compared.
  int live = 0;
  try {
    for (table->First(); !table->Eof(); table->Next()) {
      if (!table->ReadRecord() || table->RecordDeleted()) continue;
      const std::size_t r = static_cast<std::size_t>(live++);
      if (referenceFailed || r >= firstRows->A.size()) continue;
      const Json& er = firstRows->A[r];
      for (int i = 0; i < fieldCount && static_cast<std::size_t>(i) < er.A.size(); ++i) {
        if (table->IsNullFlagsField(i)) continue;
        std::string o;
        try {
          o = Ours(*table, i, descs[static_cast<std::size_t>(i)]);
        } catch (const Exception& ex) {
          o = "error:" + ex.Message();
        }
        std::string e = Expected(er.A[static_cast<std::size_t>(i)], text);
        if (e == "?") continue;  // the reference could not parse the bytes
        // Memo text reaches us in the system ANSI code page; the reference
        // kept the table's. Compare through the same conversion.
        if (descs[static_cast<std::size_t>(i)].DataType == dtMemo && e.rfind("s:", 0) == 0 && table->Encoding())
          e = "s:" + TDBFEncoding::Get(SystemAnsiCodePage()).Decode(Utf8ToCodePage(e.substr(2), SystemAnsiCodePage()));
        e = AsDocumented(*table, i, e);
        ++result.Compared;
        if (!Same(o, e) && !DocumentedRule(*table, i, o, e))
          problem(table->GetFieldName(i),
                  "row " + std::to_string(r) + ": ours " + o.substr(0, 80) + " | ref " + e.substr(0, 80));
      }
    }
  } catch (const Exception& e) {
    problem("#rows", "reading failed: " + e.Message());
    return;
  }

  if (referenceFailed) {
    const Json* other = exp.Find("other_readers");
    const Json* perl = other ? other->Find("perl XBase") : nullptr;
    if (perl && perl->Find("live_rows") && perl->Find("live_rows")->Num() != live)
      problem("#rows", "live rows " + std::to_string(live) + ", perl XBase " + perl->Find("live_rows")->S);
    return;
  }
  const int expectedLive = static_cast<int>(exp.Find("record_count")->Num());
  if (expectedLive != live)
    problem("#rows", "live rows " + std::to_string(live) + " vs " + std::to_string(expectedLive));
  (void)rel;
}

}  // namespace

TEST(DBFCorpus, EveryTableReadsAsTheReferenceOrAsDocumented) {
  const std::string expectedDir = kCorpus + "/expected";
  struct stat st {};
  if (::stat(expectedDir.c_str(), &st) != 0) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::vector<std::string> files;
  ListJson(expectedDir, "", files);
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 200u);
  std::vector<std::string> problems;
  std::set<std::string> usedKnown;
  int compared = 0;
  for (const auto& rel : files) {
    Json exp = qvtest::JsonParser(ReadText(expectedDir + "/" + rel)).Parse();
    TableResult result;
    try {
      CompareTable(rel, exp, result);
    } catch (const std::exception& e) {
      result.Problems.push_back(rel + ": " + e.what());
    }
    compared += result.Compared;
    problems.insert(problems.end(), result.Problems.begin(), result.Problems.end());
  }
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " unexplained differences:\n" << all;
  EXPECT_GT(compared, 5000);
  // Every listed difference still happens; a stale entry would hide a change.
  for (const auto& k : kKnownDifferences)
    EXPECT_TRUE(UsedKnown().count(&k)) << "known difference no longer seen: " << k.File << " [" << k.Field << "]";
}
