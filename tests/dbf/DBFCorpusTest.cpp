// Every table of the shared DBF corpus, read as the program's logon reads it
// (IgnoreDataErrors and IgnoreMetadataErrors on), compared with what an
// independent reader saw (expected/<file>.json). The reference is sometimes
// wrong; each difference where this engine follows its own reading rules is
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

#include "../support/Corpus.h"
#include "DBFCorpusRules.h"
#include "DBFTestUtil.h"
#include "JsonLite.h"
#include "dbf/DBFDBase.h"
#include "dbf/IndexFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

using namespace qv;
using qvtest::Json;
using qvtest::corpus::AsDocumented;
using qvtest::corpus::DocumentedRule;
using qvtest::corpus::Expected;
using qvtest::corpus::FindKnown;
using qvtest::corpus::KnownDifference;
using qvtest::corpus::kKnownDifferences;
using qvtest::corpus::Latin1Bytes;
using qvtest::corpus::Ours;
using qvtest::corpus::Same;

namespace {

const std::string kCorpus = qvtest::CorpusPath();

std::set<const KnownDifference*>& UsedKnown() {
  static std::set<const KnownDifference*> used;
  return used;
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

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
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
  // A ".cpg" sidecar beside a table names its code page; the engine reads it.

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
