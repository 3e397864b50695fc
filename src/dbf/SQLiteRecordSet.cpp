#include "dbf/SQLiteRecordSet.h"

#include <cstdio>
#include <cstdlib>

#include "dbf/DBFValue.h"
#include "platform/TextUtil.h"

namespace qv {

TDAFieldDef FieldDefFromDeclaredType(const std::string& declared, bool useUnicode) {
  TDAFieldDef def;
  std::string name = UpperCase(Trim(declared));
  const auto paren = name.find('(');
  if (paren != std::string::npos) {
    const auto close = name.find(')', paren);
    const auto args = Split(name.substr(paren + 1, close == std::string::npos ? std::string::npos : close - paren - 1), ',');
    def.Size = std::atoi(Trim(args[0]).c_str());
    if (args.size() > 1) def.Scale = std::atoi(Trim(args[1]).c_str());
    name = Trim(name.substr(0, paren));
  }
  using F = TFieldType;
  F t = F::ftUnknown;
  if (name == "BIGINT") t = F::ftLargeint;
  else if (name.find("CHAR") != std::string::npos) t = useUnicode ? F::ftWideString : F::ftString;
  else if (name.find("INT") != std::string::npos) t = F::ftInteger;
  else if (name == "NUMERIC" || name == "DECIMAL" || name == "NUMBER") t = F::ftFloat;
  else if (name == "DOUBLE" || name == "FLOAT" || name == "REAL") t = F::ftFloat;
  else if (name == "MONEY" || name == "CURRENCY") t = F::ftCurrency;
  else if (name == "DATE") t = F::ftDate;
  else if (name == "TIME") t = F::ftTime;
  else if (name == "DATETIME" || name == "TIMESTAMP") t = F::ftDateTime;
  else if (name == "BOOLEAN" || name == "BIT") t = F::ftBoolean;
  else if (name == "TEXT" || name == "CLOB") t = F::ftMemo;
  else if (name == "BLOB") t = F::ftBlob;
  else if (name == "BINARY" || name == "VARBINARY") t = F::ftBytes;
  else if (name == "VARBYTES") t = F::ftVarBytes;
  def.DataType = t;
  // Only string and byte lengths and number precisions carry over; a scale is kept for times.
  if (t == F::ftInteger || t == F::ftLargeint || t == F::ftBoolean || t == F::ftDate || t == F::ftMemo ||
      t == F::ftBlob)
    def.Size = 0;
  return def;
}

TSQLiteRecordSet::TSQLiteRecordSet(sqlite3* db, std::unique_ptr<TSQLiteStatement> statement, bool useUnicode)
    : Db_(db), Statement_(std::move(statement)) {
  const int rc = Step();
  FirstPending_ = rc == SQLITE_ROW;
  Done_ = rc != SQLITE_ROW;
  DescribeColumns(useUnicode);
}

int TSQLiteRecordSet::Step() {
  const int rc = sqlite3_step(Statement_->Handle());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw ESQLEngineError(rc, sqlite3_errmsg(Db_));
  return rc;
}

void TSQLiteRecordSet::DescribeColumns(bool useUnicode) {
  sqlite3_stmt* st = Statement_->Handle();
  const int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) {
    const char* decl = sqlite3_column_decltype(st, i);
    const char* table = sqlite3_column_table_name(st, i);
    TDAFieldDef def;
    if (decl && table) {
      def = FieldDefFromDeclaredType(decl, useUnicode);
      def.DeclaredType = decl;
      const char* origin = sqlite3_column_origin_name(st, i);
      const char* dbName = sqlite3_column_database_name(st, i);
      int notNull = 0, primaryKey = 0, autoInc = 0;
      if (origin && sqlite3_table_column_metadata(Db_, dbName, table, origin, nullptr, nullptr, &notNull,
                                                  &primaryKey, &autoInc) == SQLITE_OK) {
        def.Required = notNull != 0;
        def.Key = primaryKey != 0;
        def.AutoIncrement = autoInc != 0 || (primaryKey && def.DataType == TFieldType::ftInteger);
      }
    } else {
      switch (FirstPending_ ? sqlite3_column_type(st, i) : SQLITE_NULL) {
        case SQLITE_INTEGER: def.DataType = TFieldType::ftInteger; break;
        case SQLITE_FLOAT: def.DataType = TFieldType::ftFloat; break;
        case SQLITE_TEXT: def.DataType = TFieldType::ftMemo; break;
        case SQLITE_BLOB: def.DataType = TFieldType::ftBlob; break;
        default: def.DataType = TFieldType::ftUnknown; break;
      }
    }
    def.Name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
    Fields_.push_back(def);
  }
}

bool TSQLiteRecordSet::Next() {
  if (FirstPending_) {
    FirstPending_ = false;
    return true;
  }
  if (Done_) return false;
  if (Step() == SQLITE_ROW) return true;
  Done_ = true;
  return false;
}

bool ParseSQLDateTime(const std::string& text, double& value) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
  const char* p = text.c_str();
  double date = 0;
  bool haveDate = false;
  if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3 && consumed == 10) {
    if (!TryEncodeDate(y, mo, d, date)) return false;
    haveDate = true;
    p += consumed;
    while (*p == ' ' || *p == 'T') ++p;
    if (!*p) {
      value = date;
      return true;
    }
  }
  consumed = 0;
  if (std::sscanf(p, "%2d:%2d:%2d%n", &h, &mi, &s, &consumed) != 3 || h > 23 || mi > 59 || s > 59) return false;
  p += consumed;
  std::int64_t ms = (std::int64_t(h) * 3600 + mi * 60 + s) * 1000;
  if (*p == '.') {
    ++p;
    double scale = 100;
    double frac = 0;
    while (*p >= '0' && *p <= '9') {
      frac += (*p - '0') * scale;
      scale /= 10;
      ++p;
    }
    ms += std::int64_t(frac + 0.5);
  }
  if (*p) return false;
  value = ComposeDateTime(haveDate ? date : 0, ms);
  return true;
}

TDAValue TSQLiteRecordSet::Value(int index) const {
  sqlite3_stmt* st = Statement_->Handle();
  const int type = sqlite3_column_type(st, index);
  if (type == SQLITE_NULL) return TDAValue::Null();
  const auto text = [&] {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
    return std::string(t ? t : "", std::size_t(sqlite3_column_bytes(st, index)));
  };
  const auto blob = [&] {
    const auto* b = static_cast<const char*>(sqlite3_column_blob(st, index));
    return std::string(b ? b : "", std::size_t(sqlite3_column_bytes(st, index)));
  };
  const TFieldType ft = Fields_[std::size_t(index)].DataType;
  if (IsIntegerFieldType(ft)) {
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) return TDAValue::Text(text());
    return TDAValue::Int(sqlite3_column_int64(st, index));
  }
  if (IsFloatFieldType(ft)) {
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) return TDAValue::Text(text());
    return TDAValue::Float(sqlite3_column_double(st, index));
  }
  if (ft == TFieldType::ftBoolean) return TDAValue::Bool(sqlite3_column_int64(st, index) != 0);
  if (IsDateTimeFieldType(ft)) {
    double v = 0;
    if (type == SQLITE_TEXT && ParseSQLDateTime(text(), v)) return TDAValue::DateTime(v);
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return TDAValue::DateTime(sqlite3_column_double(st, index));
    return TDAValue::Text(text());
  }
  if (ft == TFieldType::ftBlob || ft == TFieldType::ftGraphic || ft == TFieldType::ftBytes ||
      ft == TFieldType::ftVarBytes)
    return TDAValue::Blob(blob());
  switch (type) {
    case SQLITE_INTEGER: return ft == TFieldType::ftUnknown ? TDAValue::Int(sqlite3_column_int64(st, index))
                                                            : TDAValue::Text(text());
    case SQLITE_FLOAT: return ft == TFieldType::ftUnknown ? TDAValue::Float(sqlite3_column_double(st, index))
                                                          : TDAValue::Text(text());
    case SQLITE_BLOB: return TDAValue::Blob(blob());
    default: return TDAValue::Text(text());
  }
}

}  // namespace qv
