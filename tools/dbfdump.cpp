// quorvane-dbfdump: prints a DBF table as JSON Lines, for reviewing what the
// DBF engine reads.
//
//   quorvane-dbfdump [--deleted] [--limit N] [--codepage N] [--format MEMBER] [--strict]
//                    [--ignore-index-errors] FILE.dbf
//
// Line 1 describes the table: {"dialect", "version", "langdrv", "codepage",
// "records", "fields": [{"name", "type", "length", "decimals", "flags"}]},
// and for a table with an open production index also "index": {"file",
// "kind"} and "tags": [{"name", "expression", "keylength", "keytype",
// "unique", "descending"}].
// Then one array per live record, values in field order: numbers and currency
// as numbers, dates "YYYY-MM-DD", date-times "YYYY-MM-DDTHH:MM:SS[.mmm]",
// logicals true/false, NULL as null, memo text as a string, binary contents as
// {"base64": "..."}. With --deleted, deleted records are printed too, in file
// order, each array preceded by a line holding the string "*". --limit N stops
// after N record arrays. The table is opened as the program's logon opens it
// (IgnoreDataErrors and IgnoreMetadataErrors on); --strict turns both off.
// A table whose header announces a production index that is missing or
// damaged cannot be read unless --ignore-index-errors is given.
// A file that cannot be read prints the error on stderr and exits with 1.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "dbf/DBFDBase.h"
#include "dbf/IndexFile.h"
#include "platform/CodePage.h"
#include "JsonText.h"
#include "platform/Exception.h"

namespace {

using namespace qv;

using qvtools::AppendJsonString;
using qvtools::Base64;

void AppendDouble(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += std::isnan(v) ? "\"NaN\"" : v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Exact decimal text of a count of 1/10 000.
void AppendCurrency(std::string& out, std::int64_t units) {
  const bool negative = units < 0;
  const std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string frac = std::to_string(u % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (negative) out += '-';
  out += std::to_string(u / 10000);
  if (!frac.empty()) out += "." + frac;
}

void AppendValue(std::string& out, TDBFDBase& table, int fieldNo, const TDBFFieldDesc& desc, TDBFValue& value) {
  if (table.GetFieldNull(fieldNo)) {
    out += "null";
    return;
  }
  table.GetFieldValue(fieldNo, value);
  switch (value.Kind) {
    case vkNull:
      out += "null";
      return;
    case vkUnassigned:
      if (desc.DataType == dtBoolean)
        out += "false";
      else if (desc.DataType == dtMemo)
        out += "\"\"";
      else if (desc.DataType == dtBlob || desc.DataType == dtVarBytes)
        out += "{\"base64\": \"\"}";
      else
        out += "null";
      return;
    case vkString:
      AppendJsonString(out, value.Text);
      return;
    case vkInteger:
      out += std::to_string(value.Int);
      return;
    case vkFloat:
      AppendDouble(out, value.Float);
      return;
    case vkCurrency:
      AppendCurrency(out, value.Int);
      return;
    case vkDate:
      AppendJsonString(out, FormatIsoDate(value.Float));
      return;
    case vkDateTime:
      AppendJsonString(out, FormatIsoTimestamp(value.Float));
      return;
    case vkBoolean:
      out += value.Bool ? "true" : "false";
      return;
    case vkBlob:
      if (desc.DataType == dtMemo) {
        AppendJsonString(out, table.MemoText(value.Text));
        return;
      }
      [[fallthrough]];
    case vkBytes:
      out += "{\"base64\": ";
      AppendJsonString(out, Base64(value.Text));
      out += "}";
      return;
  }
}

std::string Hex(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

int Usage() {
  std::cerr << "usage: quorvane-dbfdump [--deleted] [--limit N] [--codepage N] [--format MEMBER] [--strict] [--ignore-index-errors] FILE.dbf\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool deleted = false;
  long long limit = -1;
  TDBFOptions options;
  options.IgnoreDataErrors = true;
  options.IgnoreMetadataErrors = true;
  TDBFFormat format = dfAuto;
  std::string fileName;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--deleted") {
      deleted = true;
    } else if (arg == "--strict") {
      options.IgnoreDataErrors = false;
      options.IgnoreMetadataErrors = false;
    } else if (arg == "--ignore-index-errors") {
      SetIgnoreIndexErrors(true);
    } else if (arg == "--limit" && hasValue) {
      limit = std::atoll(argv[++i]);
    } else if (arg == "--codepage" && hasValue) {
      const int codePage = std::atoi(argv[++i]);
      if (!TryDBFCodePageFromCodePage(codePage, options.CodePage)) {
        std::cerr << "No DBF code page for the Windows code page " << codePage << "\n";
        return 2;
      }
    } else if (arg == "--format" && hasValue) {
      if (!TryDBFFormatFromName(argv[++i], format)) {
        std::cerr << "Unknown DBFFormat " << argv[i] << "\n";
        return 2;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (fileName.empty()) {
      fileName = arg;
    } else {
      return Usage();
    }
  }
  if (fileName.empty()) return Usage();

  try {
    if (!FileExists(FindFileIgnoreCase(fileName))) throw EInOutError("Cannot open file \"" + fileName + "\"");
    auto table = OpenDBFTable(fileName, options, format);
    const int fieldCount = table->GetFieldCount();
    std::vector<TDBFFieldDesc> descs(static_cast<std::size_t>(fieldCount));
    int idx = 1;
    for (int i = 0; i < fieldCount; ++i) table->DescribeField(i, idx, descs[static_cast<std::size_t>(i)]);

    std::string line = "{\"dialect\": ";
    AppendJsonString(line, DBFFormatName(table->DBFFormat()));
    line += ", \"version\": \"" + Hex(table->Version()) + "\", \"langdrv\": \"" + Hex(table->LangDrv()) +
            "\", \"codepage\": " + std::to_string(table->TableCodePage()) +
            ", \"records\": " + std::to_string(table->GetRecordCount()) + ", \"fields\": [";
    for (int i = 0; i < fieldCount; ++i) {
      if (i) line += ", ";
      line += "{\"name\": ";
      AppendJsonString(line, table->GetFieldName(i));
      line += ", \"type\": ";
      AppendJsonString(line, std::string(1, table->GetFieldType(i)));
      line += ", \"length\": " + std::to_string(table->GetFieldLength(i)) +
              ", \"decimals\": " + std::to_string(table->GetFieldNumDecimal(i)) +
              ", \"flags\": " + std::to_string(table->GetFieldFlags(i)) + "}";
    }
    line += "]";
    if (const TDBFIndexFile* index = table->IndexFile()) {
      const std::string& path = index->FileName();
      const auto slash = path.find_last_of('/');
      line += ", \"index\": {\"file\": ";
      AppendJsonString(line, FindFileIgnoreCase(path).substr(slash == std::string::npos ? 0 : slash + 1));
      line += ", \"kind\": ";
      AppendJsonString(line, index->KindName());
      line += "}, \"tags\": [";
      for (int i = 0; i < index->GetIndexCount(); ++i) {
        const TDBFIndexTag& tag = index->Tag(i);
        line += i ? ", {\"name\": " : "{\"name\": ";
        AppendJsonString(line, tag.Name);
        line += ", \"expression\": ";
        AppendJsonString(line, tag.Expression);
        line += ", \"keylength\": " + std::to_string(tag.KeyLength) + ", \"keytype\": ";
        AppendJsonString(line, tag.KeyType ? std::string(1, tag.KeyType) : std::string());
        line += std::string(", \"unique\": ") + (tag.Unique ? "true" : "false") +
                ", \"descending\": " + (tag.Descending ? "true" : "false") + "}";
      }
      line += "]";
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);

    TDBFValue value;
    long long printed = 0;
    for (table->First(); !table->Eof() && (limit < 0 || printed < limit); table->Next()) {
      if (!table->ReadRecord()) continue;
      const bool isDeleted = table->RecordDeleted();
      if (isDeleted && !deleted) continue;
      line.clear();
      if (isDeleted) line += "\"*\"\n";
      line += '[';
      for (int i = 0; i < fieldCount; ++i) {
        if (i) line += ", ";
        AppendValue(line, *table, i, descs[static_cast<std::size_t>(i)], value);
      }
      line += "]\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      ++printed;
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::cerr << fileName << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
