/*
 * Turns a prepared statement into a record set. The constructor steps once, so the first row both
 * supplies the types of computed columns and is the row the first Next returns. DescribeColumns
 * types columns that come from a table by their declared type and table metadata, and all other
 * columns by the storage class of their first value. ReadValue then converts each column according
 * to that field type and parses date and time text with ParseSQLDateTime, which is built on the
 * two digit scanners.
 */
#include "dbf/SQLiteRecordSet.h"

#include <cstdio>
#include <cstdlib>

#include "dbf/DBFValue.h"
#include "platform/TextUtil.h"

namespace qv {

// Example: "numeric(12, 2)" becomes "NUMERIC(12, 2)", with Size 12, Scale 2 and type ftFloat. The
// exact BIGINT test has to come before the INT substring test, which catches SMALLINT and the
// like; unmatched names stay ftUnknown.
TDAFieldDef FieldDefFromDeclaredType(const std::string& declared, bool useUnicode) {
  TDAFieldDef def;
  std::string name = UpperCase(Trim(declared));
  const auto paren = name.find('(');
  if (paren != std::string::npos) {
    const auto close = name.find(')', paren);
    const auto args = Split(name.substr(paren + 1, close == std::string::npos ? std::string::npos : close - paren - 1), ',');
    // atoi yields 0 for a non-numeric argument.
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
  // Must run before DescribeColumns, because sqlite3_column_type reports a type only while a row
  // is current; Step throws, so a failing query already fails here.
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
    // Only a column taken straight from a table has both a declared type and a table; expressions,
    // aggregates and literals have neither.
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
        // An INTEGER primary key also counts as auto-increment without the AUTOINCREMENT keyword,
        // since SQLite fills it from the rowid.
        def.AutoIncrement = autoInc != 0 || (primaryKey && def.DataType == TFieldType::ftInteger);
      }
    } else {
      // With no first row, computed columns become ftUnknown; text becomes ftMemo because its
      // length is unknown.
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

// With one row, the first call returns true without stepping, and the second steps, gets DONE,
// sets Done_ and returns false; after that no further step is made. With an empty result, Done_ is
// already true.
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

namespace {

// Reads exactly `count` digits; false when one is missing.
bool Digits(const char*& p, int count, int& value) {
  // p stops at the first non-digit, so on failure it points at the offending character.
  value = 0;
  for (int i = 0; i < count; ++i, ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  return true;
}

// As "%nd": skips leading blanks, takes an optional sign and 1 to n digits.
bool UpToDigits(const char*& p, int count, int& value) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  // The sign uses up one of the width, so "-5" with width 2 reads the single digit 5 and yields
  // -5.
  if ((*p == '-' || *p == '+') && count > 1) {
    negative = *p == '-';
    ++p;
    --count;
  }
  // At least one digit is required, but fewer than count are accepted, so "7:05:00" gives h = 7.
  if (*p < '0' || *p > '9') return false;
  value = 0;
  for (int i = 0; i < count && *p >= '0' && *p <= '9'; ++i, ++p) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  return true;
}

}  // namespace

// Example: "12:30:15.25" gives ms = (12 * 3600 + 30 * 60 + 15) * 1000 = 45015000; the fraction
// adds 2 * 100 + 5 * 10 = 250, for 45015250, which is composed with date 0.
bool ParseSQLDateTime(const std::string& text, double& value) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const char* p = text.c_str();
  double date = 0;
  bool haveDate = false;
  // The engine's own form first, "yyyy-mm-dd": exactly ten characters.
  const char* q = p;
  // Only q moves, so when the date form does not match, the time parse starts again from the
  // beginning of the text.
  if (Digits(q, 4, y) && *q == '-' && Digits(++q, 2, mo) && *q == '-' && Digits(++q, 2, d)) {
    // A calendar date that cannot exist, such as month 13, rejects the whole text.
    if (!TryEncodeDate(y, mo, d, date)) return false;
    haveDate = true;
    p = q;
    while (*p == ' ' || *p == 'T') ++p;
    if (!*p) {
      value = date;
      return true;
    }
  }
  // Hours, minutes and seconds are all required, so "hh:nn" alone returns false.
  if (!UpToDigits(p, 2, h) || *p != ':' || !UpToDigits(++p, 2, mi) || *p != ':' || !UpToDigits(++p, 2, s) ||
      h > 23 || mi > 59 || s > 59)
    return false;
  std::int64_t ms = (std::int64_t(h) * 3600 + mi * 60 + s) * 1000;
  if (*p == '.') {
    ++p;
    // Fraction digits are weighted 100, 10 and 1 ms, then by fractions of a millisecond, and +0.5
    // rounds them; ".5" gives 500 ms.
    double scale = 100;
    double frac = 0;
    while (*p >= '0' && *p <= '9') {
      frac += (*p - '0') * scale;
      scale /= 10;
      ++p;
    }
    ms += std::int64_t(frac + 0.5);
  }
  // Any trailing text, such as a zone suffix, rejects the value.
  if (*p) return false;
  value = ComposeDateTime(haveDate ? date : 0, ms);
  return true;
}

// A statement may move between threads unless the library was built without
// any locking; the reader guarantees one thread at a time.
bool TSQLiteRecordSet::CanReadAhead() const { return sqlite3_threadsafe() != 0; }

// Returns a fresh value on each call; ReadValue lets a caller reuse one value across reads.
TDAValue TSQLiteRecordSet::Value(int index) const {
  TDAValue v;
  ReadValue(index, v);
  return v;
}

// Reads the current row, so it is valid only after Next has returned true.
void TSQLiteRecordSet::ReadValue(int index, TDAValue& v) const {
  sqlite3_stmt* st = Statement_->Handle();
  const int type = sqlite3_column_type(st, index);
  v.textReady = false;
  using K = TDAValue::Kind;
  if (type == SQLITE_NULL) {
    v.kind = K::Null;
    v.s.clear();
    return;
  }
  // Into the value's own storage, so a reused value allocates nothing.
  const auto text = [&](K kind) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, index));
    v.kind = kind;
    v.s.assign(t ? t : "", std::size_t(sqlite3_column_bytes(st, index)));
  };
  const auto blob = [&] {
    const auto* b = static_cast<const char*>(sqlite3_column_blob(st, index));
    v.kind = K::Blob;
    v.s.assign(b ? b : "", std::size_t(sqlite3_column_bytes(st, index)));
  };
  const auto integer = [&] {
    v.kind = K::Integer;
    v.i = sqlite3_column_int64(st, index);
  };
  const auto real = [&](K kind) {
    v.kind = kind;
    v.f = sqlite3_column_double(st, index);
  };
  // SQLite's storage class need not match the declared type, so the branches below fall back to
  // text whenever the stored class does not fit the field type.
  const TFieldType ft = Fields_[std::size_t(index)].DataType;
  if (IsIntegerFieldType(ft)) {
    // Text stored in an integer column stays as text instead of being coerced to a number.
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) return text(K::Text);
    return integer();
  }
  if (IsFloatFieldType(ft)) {
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) return text(K::Text);
    return real(K::Float);
  }
  if (ft == TFieldType::ftBoolean) {
    v.kind = K::Boolean;
    // Any nonzero stored value reads as true.
    v.b = sqlite3_column_int64(st, index) != 0;
    return;
  }
  if (IsDateTimeFieldType(ft)) {
    // Text that is not a recognized date or time form stays as Text with its original string.
    if (type == SQLITE_TEXT) {
      text(K::Text);
      double d = 0;
      if (ParseSQLDateTime(v.s, d)) {
        v.kind = K::DateTime;
        v.f = d;
      }
      return;
    }
    // A stored number is taken as the date-time value itself.
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return real(K::DateTime);
    return text(K::Text);
  }
  if (ft == TFieldType::ftBlob || ft == TFieldType::ftGraphic || ft == TFieldType::ftBytes ||
      ft == TFieldType::ftVarBytes)
    return blob();
  // Strings, memos and unknown types remain. Only ftUnknown keeps numeric kinds; a typed string
  // field gets the number as text, so 42 in a VARCHAR column reads as "42".
  switch (type) {
    case SQLITE_INTEGER: return ft == TFieldType::ftUnknown ? integer() : text(K::Text);
    case SQLITE_FLOAT: return ft == TFieldType::ftUnknown ? real(K::Float) : text(K::Text);
    case SQLITE_BLOB: return blob();
    default: return text(K::Text);
  }
}

}  // namespace qv
