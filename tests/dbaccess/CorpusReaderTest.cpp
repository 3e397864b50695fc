// The table reader over corpus tables gives the values quorvane-dbfdump reads
// from the same files, in the reader's text forms: numbers in general form,
// dates and date-times in the regional forms, booleans "True"/"False", memos
// as their text, binary values as their bytes (hex for byte columns), NULL as
// an empty text; rows arrive in batches of the fetch size.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "../support/Corpus.h"
#include "../dbf/JsonLite.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAField.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/DBReader.h"
#include "dbf/IndexFile.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

namespace {

const std::string kCorpus = qvtest::CorpusPath() + "/";
const std::string kDump = std::string(QUORVANE_BINARY_DIR) + "/tools/quorvane-dbfdump";

std::vector<std::string> DumpLines(const std::string& file) {
  std::vector<std::string> lines;
  // Some corpus tables announce an index file the corpus did not copy.
  FILE* p = popen(("'" + kDump + "' --ignore-index-errors '" + file + "'").c_str(), "r");
  if (!p) return lines;
  std::string line;
  // fgets stops at the buffer size, so one long record can arrive in several chunks; the chunks
  // collect in line until a newline ends the record.
  char buf[65536];
  while (std::fgets(buf, sizeof buf, p)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  // Keeps a last line that has no closing newline.
  if (!line.empty()) lines.push_back(line);
  pclose(p);
  return lines;
}

// Decodes standard Base64, skipping any character outside the alphabet, including the '=' padding.
// Each character adds 6 bits, and whenever 8 or more bits are pending the top 8 come out as a
// byte. For example, "TWE=" gives T, W and E, which make 18 bits, so two bytes ("Ma") come out and
// 2 bits are dropped. Bits shifted past the top of bits are never read, because only the low
// count+8 bits matter.
std::string FromBase64(const std::string& s) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : s) {
    const auto at = kAlphabet.find(c);
    if (at == std::string::npos) continue;
    bits = (bits << 6) | unsigned(at);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

// Upper-case hex, two digits per byte, high nibble first. For example, the bytes 0x00 0x1F 0xAB
// give "001FAB".
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
    out += kHex[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// The reader's text for a dbfdump value of a field with the given type letter.
std::string Expected(const qvtest::Json& v, char type, qv::TFieldType readerType) {
  using K = qvtest::Json::Kind;
  // Builds the reader's text from the kind of the JSON value, using the dump's type letter for
  // strings and the reader's column type for binary values.
  switch (v.K) {
    case K::Null: return "";
    case K::Bool: return v.B ? "True" : "False";
    case K::Number:
      // Integers stay as the dump printed them. Only a value with a fraction or an exponent goes
      // through FloatToStr, so it takes the same form as the reader's floats.
      if (v.S.find_first_of(".eE") == std::string::npos) return v.S;
      return qv::FloatToStr(v.Num());
    // A binary value arrives as an object with a base64 member, and a missing member yields no
    // bytes. Byte and var-byte columns compare as hex, while other columns, such as memos, compare
    // as raw bytes.
    case K::Object: {
      const std::string bytes = FromBase64(v.Find("base64") ? v.Find("base64")->S : "");
      return readerType == qv::TFieldType::ftBytes || readerType == qv::TFieldType::ftVarBytes ? Hex(bytes) : bytes;
    }
    case K::String:
      // A 10-character string on a 'D' field is read by position as YYYY-MM-DD and rendered by
      // DateToStr in the current regional form.
      if (type == 'D' && v.S.size() == 10)
        return qv::DateToStr(qv::EncodeDate(std::stoi(v.S.substr(0, 4)), std::stoi(v.S.substr(5, 2)),
                                            std::stoi(v.S.substr(8, 2))));
      // 'T' and '@' values need at least "YYYY-MM-DD HH:MM:SS". Characters 20 to 22 give the
      // milliseconds when present, so "2020-02-29 13:45:06.250" gives 250. A shorter string falls
      // through to plain text.
      if ((type == 'T' || type == '@') && v.S.size() >= 19) {
        const int ms = v.S.size() >= 23 ? std::stoi(v.S.substr(20, 3)) : 0;
        return qv::DateTimeToStr(qv::EncodeDateTime(std::stoi(v.S.substr(0, 4)), std::stoi(v.S.substr(5, 2)),
                                                    std::stoi(v.S.substr(8, 2)), std::stoi(v.S.substr(11, 2)),
                                                    std::stoi(v.S.substr(14, 2)), std::stoi(v.S.substr(17, 2)), ms));
      }
      // Character values, and dates of any other length, compare exactly as the dump gave them.
      return v.S;
    default: return "<unexpected JSON>";
  }
}

// Each instance gets the corpus-relative path of one table as its parameter.
class CorpusReader : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(CorpusReader, SameValuesAsTheDumpTool) {
  const std::string file = kCorpus + GetParam();
  // Both the corpus and the built tool are optional, so the test skips rather than fails when
  // either is absent.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus missing: " << file;
  if (!std::filesystem::exists(kDump)) GTEST_SKIP() << "quorvane-dbfdump not built: " << kDump;
  const auto lines = DumpLines(file);
  ASSERT_FALSE(lines.empty());
  // The header lists each field's name and type. Only the first character of the type is kept, as
  // the letter that Expected switches on.
  const qvtest::Json header = qvtest::JsonParser(lines[0]).Parse();
  std::vector<std::pair<std::string, char>> dumpFields;
  for (const auto& f : header.Find("fields")->A) dumpFields.push_back({f.Find("name")->S, f.Find("type")->S.at(0)});

  // The regional settings are reset, so the reader and Expected both format with the same
  // defaults.
  qv::RegisterDBAccessClasses();
  qv::ResetRegionalSettings();
  qv::TDAConnection conn;
  conn.ProviderName = "DBF";
  // This matches the --ignore-index-errors flag given to the dump tool. The guard object turns it
  // off again when the test body ends, including an early return from a failed ASSERT.
  qv::SetIgnoreIndexErrors(true);
  struct RestoreIgnoreIndex {
    ~RestoreIgnoreIndex() { qv::SetIgnoreIndexErrors(false); }
  } restoreIndex;
  qv::TDBFDBLogonOption logon;
  // The connection opens the table's folder, and the table name is the file name without its
  // extension.
  logon.Database = std::filesystem::path(file).parent_path().string();
  logon.ApplyToConnection(conn);
  conn.Connect();
  qv::TConnDBReader reader;
  reader.SetConnection(&conn);
  // Seven rows per fetch makes most corpus tables span several batches, so reading crosses batch
  // boundaries.
  reader.SetFetchRows(7);
  reader.Kind = "Table";
  reader.Table = std::filesystem::path(file).stem().string();
  reader.Sql = "select * from [" + reader.Table + "]";
  reader.Open();
  EXPECT_EQ(reader.Query()->FetchRows(), 7);
  // The dump writes one header line plus one line per record, so the count must be the number of
  // lines minus one.
  EXPECT_EQ(reader.RecordCount(), std::int64_t(lines.size() - 1));

  // Hidden fields (_NullFlags) are not columns of the SQL result.
  std::vector<int> dumpIndex;
  // Maps each reader column to the dump's field position by name, because the dump also lists
  // hidden fields. A reader column with no dump counterpart fails the test.
  for (int i = 0; i < reader.FieldCount(); ++i) {
    int at = -1;
    for (std::size_t k = 0; k < dumpFields.size(); ++k)
      if (dumpFields[k].first == reader.FieldNames[std::size_t(i)]) at = int(k);
    ASSERT_GE(at, 0) << reader.FieldNames[std::size_t(i)];
    dumpIndex.push_back(at);
  }
  std::size_t row = 1;
  int mismatches = 0;
  // row indexes the dump line of the current record, starting at 1 after the header, and advances
  // in step with the reader.
  for (; reader.HasNext(); reader.Next(), ++row) {
    // The reader must not deliver more rows than the dump has.
    ASSERT_LT(row, lines.size());
    const qvtest::Json values = qvtest::JsonParser(lines[row]).Parse();
    for (int i = 0; i < reader.FieldCount(); ++i) {
      const auto k = std::size_t(dumpIndex[std::size_t(i)]);
      std::string got;
      reader.FieldValue(i, got);
      // The reader column's data type decides whether a binary value is compared as hex or as raw
      // bytes.
      const std::string want = Expected(values.A.at(k), dumpFields[k].second, reader.Query()->Field(i).DataType());
      // Every mismatch is counted, but only the first five are reported.
      if (got != want && ++mismatches <= 5)
        ADD_FAILURE() << "row " << row << " field " << dumpFields[k].first << ": got \"" << got << "\" want \""
                      << want << "\"";
    }
  }
  // After the loop, row is one past the last record, so equality with lines.size() shows the
  // reader delivered no fewer rows than the dump.
  EXPECT_EQ(row, lines.size());
  EXPECT_EQ(mismatches, 0);
}

// The tables come from several other projects' fixtures and cover different dBase variants.
INSTANTIATE_TEST_SUITE_P(Tables, CorpusReader,
                         ::testing::Values("olemb_dbfread/examples/files/people.dbf",
                                           "infused_dbf/spec/fixtures/dbase_83.dbf",
                                           "infused_dbf/spec/fixtures/dbase_30.dbf",
                                           "infused_dbf/spec/fixtures/dbase_31.dbf",
                                           "infused_dbf/spec/fixtures/dbase_f5.dbf",
                                           "Valentin-Kaiser_go-dbase/examples/test_data/table/TEST.DBF",
                                           "xHarbour-org_xharbour/contrib/mysql/tests/animal.dbf"));
