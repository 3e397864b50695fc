/*
 * Reads rows from a database connection as text for export. TConnDBReader opens either a table's
 * first rows or a query script, learns the record count, and moves forward with a 1-based row
 * index. Each field is rendered as text: bytes as hex, date and time values as ISO text when the
 * global switch is on, and blobs optionally written to files in numbered folders. The expected
 * order is SetConnection, then Open or OpenFirst, then HasNext and Next, then Close.
 */
#include "dbaccess/DBReader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DAScript.h"
#include "dbaccess/DBHelper.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Pads to at least eight digits without truncating: 42 gives "00000042".
std::string Digits8(std::int64_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08lld", static_cast<long long>(n));
  return buf;
}

// The last `count` characters of a UTF-8 text, never splitting a character.
std::string LastChars(const std::string& s, std::size_t count) {
  std::size_t at = s.size();
  // Bytes of the form 10xxxxxx continue a character, so the count drops only at a lead byte, and
  // the cut always lands on a character start.
  while (at > 0 && count > 0) {
    --at;
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) --count;
  }
  return s.substr(at);
}

std::size_t CharCount(const std::string& s) {
  std::size_t n = 0;
  // Counts characters as the bytes that are not continuation bytes.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string FirstChars(const std::string& s, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < s.size(); ++at) {
    // The loop stops at the lead byte of character number count+1, so the prefix holds exactly
    // count characters. A shorter text is returned whole.
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return s.substr(0, at);
}

std::string HexBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // The high nibble comes first, so byte 0x1F gives "1F".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string IsoText(const TDAField& field) {
  // A date/time value is used as its stored number; any other kind goes through AsFloat.
  const double v = field.Value().kind == TDAValue::Kind::DateTime ? field.Value().f : field.AsFloat();
  switch (field.DataType()) {
    case TFieldType::ftDate: return FormatIsoDate(v);
    case TFieldType::ftTime: return FormatIsoTime(v);
    case TFieldType::ftTimeStamp: {
      const TDateTimeParts p = DecodeDateTime(v);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                    p.Second, p.MilliSecond);
      return buf;
    }
    default: return FormatIsoDateTime(v);
  }
}

// A column name as part of a file name: separators and characters no file
// name may hold become "_", so a crafted field name cannot leave the folder.
std::string FileNamePart(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || std::string("/\\:*?\"<>|").find(c) != std::string::npos) c = '_';
  return out;
}

// This is a plain substring test on the lower-cased statement, so it also matches inside names,
// comments and literals.
bool SqlHas(const std::string& sql, const char* word) { return LowerCase(sql).find(word) != std::string::npos; }

}  // namespace

std::string BlobRowFileBase(const std::string& folderRoot, int folderFileCount, std::int64_t row) {
  // With 1000 files per folder, row 12345 goes in folder "00000012" with base name "00012345".
  // Errors creating the folder are ignored here.
  const std::int64_t perFolder = folderFileCount > 0 ? folderFileCount : 1000;
  std::string root = folderRoot;
  while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  const std::string folder = root + PathDelim() + Digits8(row / perFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder + PathDelim() + Digits8(row);
}

void TDBReader::Description(std::string& text) {
  if (Kind == "Table") {
    text = "From Table: " + (Schema.empty() ? Table : Schema + "." + Table);
    return;
  }
  std::string sql = Sql;
  // Only a statement longer than 256 characters is shortened, to its first 40 and last 20
  // characters around a marker.
  if (CharCount(sql) > 256) sql = FirstChars(sql, 40) + "   ......   " + LastChars(sql, 20);
  text = "From Query: " + sql;
}

void TDBReader::BadFileName(std::string& text) {
  const std::string folder = DocumentsFolder() + PathDelim() + ProductWord;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A query has no table name, so its file is just "_bad.csv".
  const std::string table = Kind == "Table" ? LowerCase(Table) : "";
  text = folder + PathDelim() + table + "_bad.csv";
}

TConnDBReader::TConnDBReader() : Query_(NewQuery()), Script_(std::make_unique<TDAScript>()) {
  Script_->DataSet = Query_.get();
  // Script errors go both to the debug log and to the command-line log.
  Script_->OnError = [](const std::string& message, const std::string& statement) {
    TLog::Global().Debug("Script Error: " + message + "\r\n" + statement);
    // At error level: the command line's log file keeps only info and above.
    TLog::GetLogger("cmdline").Error("Run sql error: " + message + "\r\n" + statement);
  };
}

TConnDBReader::~TConnDBReader() = default;

std::unique_ptr<TDAQuery> TConnDBReader::NewQuery() const {
  auto q = std::make_unique<TDAQuery>(Connection_);
  // The new query takes the reader's current fetch size and read-ahead setting, and the
  // record-count setting of the query it replaces.
  q->TrimFixedChar = false;
  q->Unidirectional = true;
  q->SetFetchRows(FetchRows_);
  q->SetReadAhead(ReadAhead_);
  q->RecordCountEnabled = Query_ ? Query_->RecordCountEnabled : true;
  q->Options["FetchAll"] = "False";
  return q;
}

void TConnDBReader::SetConnection(TDAConnection* connection) {
  Connection_ = connection;
  Query_->SetConnection(connection);
  Script_->SetConnection(connection);
  Query_->Options["FetchAll"] = "False";
  Query_->RecordCountEnabled = true;
  // The helper is looked up by the connection's provider name. Without a connection there is no
  // helper, and OpenFirst then uses Sql unchanged.
  DBHelper_ = connection ? CreateDBObject<TDBHelper>(connection->ProviderName, "DBHelper") : nullptr;
}

void TConnDBReader::SetFetchRows(int count) {
  // A count of zero or less becomes 1.
  FetchRows_ = count > 0 ? count : 1;
  Query_->SetFetchRows(FetchRows_);
}

void TConnDBReader::SetReadAhead(bool on) {
  ReadAhead_ = on;
  Query_->SetReadAhead(on);
}

void TConnDBReader::FillFieldNames() {
  // Names are read only while the list is empty, so they persist from an earlier open until Close
  // clears them.
  if (FieldNames.empty() && Query_->Active()) FieldNames = Query_->FieldNames();
}

void TConnDBReader::Open() {
  TLog::Global().Debug("TConnDBReader.Open");
  TLog::Global().Debug(Sql);
  Query_->Close();
  // A fresh query per open: nothing of an earlier result survives. It keeps the
  // configured fetch size.
  Query_ = NewQuery();
  Script_->DataSet = Query_.get();
  // A statement containing "declare " gets a query that can move both ways; pivot or unpivot
  // statements turn record counting off.
  Query_->Unidirectional = !SqlHas(Sql, "declare ");
  Query_->RecordCountEnabled = !(SqlHas(Sql, " pivot") || SqlHas(Sql, " unpivot"));
  Script_->SetConnection(Connection_);
  Script_->SQL = Sql;
  // The whole script runs with Query_ as its data set, so the rows read afterwards come from the
  // script's result.
  Script_->Execute();
  FillFieldNames();
  LearnRecordCount();
  // RowIndex_ is 1-based, so 1 means the first row.
  RowIndex_ = 1;
}

void TConnDBReader::OpenFirst(int count) {
  // A query ignores the count and runs in full.
  if (Kind == "Query") {
    Open();
    return;
  }
  const std::string sql = DBHelper_ ? DBHelper_->FirstRowsSQL(Sql, count) : Sql;
  TLog::Global().Debug("TConnDBReader.OpenFirst");
  TLog::Global().Debug(sql);
  Query_->Close();
  Query_->Unidirectional = true;
  Query_->SQL = sql;
  try {
    Query_->Open();
  } catch (const std::exception& e) {
    // Only an "Invalid expression" error gets a single retry; every other error is rethrown.
    if (Trim(e.what()) != "Invalid expression") throw;
    Query_->Open();
  }
  FillFieldNames();
  LearnRecordCount();
  RowIndex_ = 1;
}

void TConnDBReader::LearnRecordCount() {
  // The query's own count is tried first unless the helper rules it out. The fallback wraps the
  // SQL, so "select * from t" becomes "select count(1) from (select * from t) a". The count is -1
  // when that also fails.
  const bool mayCount = !DBHelper_ || !Connection_ || DBHelper_->CanCountRecords(*Connection_, Sql);
  if (mayCount) {
    try {
      RecordCount_ = Query_->RecordCount();
      return;
    } catch (const std::exception&) {
      // Counted again below on a query of its own.
    }
  }
  const std::string countSql = "select count(1) from (" + Sql + ") a";
  try {
    TDAQuery q(Connection_);
    q.SQL = countSql;
    q.Open();
    if (q.Eof() || q.FieldCount() == 0) throw Exception("The count query returned no row");
    RecordCount_ = q.Field(0).AsInteger();
  } catch (const std::exception& e) {
    TLog::Global().Debug("count query error: " + countSql + "\r\n" + e.what());
    RecordCount_ = -1;
  }
}

void TConnDBReader::GotoIndex(std::int64_t index) {
  TLog::Global().Debug("TConnDBReader.GotoIndex, param index: " + std::to_string(index) +
                       ", self index: " + std::to_string(RowIndex_) +
                       ", RecNo: " + std::to_string(Query_ ? Query_->RecNo() : 0));
  // Going back reopens the result, which resets RowIndex_ to 1, and then steps forward with Next.
  // Asking for the current or a later row only steps forward.
  if (index < RowIndex_) {
    if (!Query_) throw Exception("Query is nil");
    if (!Query_->Active()) throw Exception("Query is not active");
    if (Query_->Eof()) throw Exception("Query is end");
    // A one-directional result cannot go back: run it again from its first row.
    Open();
  }
  while (RowIndex_ < index) Next();
}

bool TConnDBReader::HasNext() { return Query_ && !Query_->Eof(); }

void TConnDBReader::Next() {
  // The index advances even when the query is already at its end; callers check HasNext first.
  ++RowIndex_;
  Query_->Next();
}

void TConnDBReader::Close() {
  FieldNames.clear();
  Query_->Close();
  // The query object stays for reuse; the next Open replaces it.
  RecordCount_ = 0;
}

void TConnDBReader::FieldName(int index, std::string& text) {
  // Cached names take priority; an index outside the cache is asked of the query.
  if (index >= 0 && index < int(FieldNames.size())) text = FieldNames[std::size_t(index)];
  else text = Query_->Field(index).FieldName();
}

void TConnDBReader::FieldValue(int index, std::string& text) {
  const TDAField& field = Query_->Field(index);
  if (field.IsNull()) {
    text.clear();
    return;
  }
  const TFieldType type = field.DataType();
  if (type == TFieldType::ftBytes || type == TFieldType::ftVarBytes) {
    text = HexBytes(field.Value().s);
  } else if (GDateTimeAsText && IsDateTimeFieldType(type)) {
    text = IsoText(field);
  } else {
    field.AsString(text);
  }
}

void TConnDBReader::FilteredValue(int index, std::string& text) {
  const TDAField& field = Query_->Field(index);
  // A non-blob field, or missing or non-file blob options, falls back to FieldValue.
  if (!IsBlobFieldType(field.DataType()) || !LobOptions || !LobOptions->SavesToFiles()) {
    FieldValue(index, text);
    return;
  }
  if (field.IsNull()) {
    text.clear();
    return;
  }
  // The column part is made file-safe, so "a/b" becomes "a_b". Write errors are checked only after
  // the file is closed, and on success the text becomes the file name instead of the data.
  const std::string fileName = LobOptions->RowFileBase(RowIndex_) + "." + FileNamePart(field.FieldName()) + ".blob";
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  const std::string& bytes = field.Value().s;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw EInOutError("Cannot write \"" + fileName + "\"");
  text = fileName;
}

}  // namespace qv
