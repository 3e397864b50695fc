#pragma once
// The contract between the data-access layer (connection, query, script and
// metadata components in dbaccess) and a database provider behind it (the DBF
// engine). A provider connects to a database, runs statements and answers
// metadata requests; results come back as forward-only record sets whose
// fields carry the data-access field types.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The column types of the data-access layer, the common vocabulary for column
// types between readers, writers, the catalogue and the providers.
enum class TFieldType {
  ftUnknown,
  ftString,
  ftFixedChar,
  ftWideString,
  ftFixedWideChar,
  ftShortint,  // 8-bit
  ftByte,
  ftSmallint,
  ftWord,
  ftInteger,
  ftLongWord,
  ftLargeint,
  ftAutoInc,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftFMTBcd,
  ftBoolean,
  ftDate,
  ftTime,
  ftDateTime,
  ftTimeStamp,
  ftMemo,
  ftWideMemo,
  ftBlob,
  ftGraphic,
  ftBytes,
  ftVarBytes,
};

const char* FieldTypeName(TFieldType type);  // "ftString", ...
bool IsIntegerFieldType(TFieldType type);
bool IsFloatFieldType(TFieldType type);     // float, currency, BCD, FMT-BCD
bool IsNumericFieldType(TFieldType type);   // integer or float kinds
bool IsDateTimeFieldType(TFieldType type);  // date, time, date-time, timestamp
bool IsStringFieldType(TFieldType type);
bool IsBlobFieldType(TFieldType type);      // memo, wide memo, blob, graphic

// One value of a record. Date and time values are days since 1899-12-30 with the
// time of day as the fraction.
struct TDAValue {
  enum class Kind { Null, Integer, Float, Text, Blob, Boolean, DateTime };
  Kind kind = Kind::Null;
  std::int64_t i = 0;
  double f = 0;
  bool b = false;
  std::string s;  // text (UTF-8) or blob bytes
  // For numbers and dates: s already holds the text form a field gives them,
  // made ahead on the thread that read the row.
  bool textReady = false;

  static TDAValue Null() { return {}; }
  static TDAValue Int(std::int64_t v) { TDAValue x; x.kind = Kind::Integer; x.i = v; return x; }
  static TDAValue Float(double v) { TDAValue x; x.kind = Kind::Float; x.f = v; return x; }
  static TDAValue Text(std::string v) { TDAValue x; x.kind = Kind::Text; x.s = std::move(v); return x; }
  static TDAValue Blob(std::string v) { TDAValue x; x.kind = Kind::Blob; x.s = std::move(v); return x; }
  static TDAValue Bool(bool v) { TDAValue x; x.kind = Kind::Boolean; x.b = v; return x; }
  static TDAValue DateTime(double v) { TDAValue x; x.kind = Kind::DateTime; x.f = v; return x; }
  bool IsNull() const { return kind == Kind::Null; }
};

struct TDAFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;   // length of strings and bytes, precision of numbers
  int Scale = 0;  // decimals, or fraction digits of times
  bool Required = false;
  bool Key = false;
  bool AutoIncrement = false;
  std::string DeclaredType;  // the SQL type the column was declared with, when known
};

// A forward-only cursor over one statement's rows.
class TDARecordSet {
 public:
  virtual ~TDARecordSet() = default;
  // The columns; known before the first Next.
  virtual const std::vector<TDAFieldDef>& Fields() const = 0;
  // Moves to the next row; false at the end. The first call moves to row 1.
  virtual bool Next() = 0;
  virtual TDAValue Value(int index) const = 0;
  // Value into an existing one, whose storage a set may reuse.
  virtual void ReadValue(int index, TDAValue& into) const { into = Value(index); }
  // True when Next and Value may be called from another thread than the one
  // that opened the set (one thread at a time, the connection otherwise idle).
  virtual bool CanReadAhead() const { return false; }
};

// Name/value options of a provider ("Direct", "DBFFormat", "FetchAll", ...).
using TDAOptions = std::map<std::string, std::string>;

struct TDAConnectParams {
  std::string Database;
  std::string Username;
  std::string Password;
  TDAOptions Options;
};

// One connection of one provider.
class TDAProvider {
 public:
  virtual ~TDAProvider() = default;
  virtual void Connect(const TDAConnectParams& params) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  // The database as the provider reports it (a folder without trailing delimiter).
  virtual std::string Database() const = 0;
  virtual std::string ServerVersion() const = 0;
  // Runs one statement. A statement that returns rows gives a record set; one
  // that does not gives nullptr and its change count in rowsAffected.
  virtual std::unique_ptr<TDARecordSet> Execute(const std::string& sql, std::int64_t& rowsAffected) = 0;
  // "Tables", "Columns", "Indexes", "IndexColumns", ... with restrictions by name.
  virtual std::unique_ptr<TDARecordSet> GetMetaData(const std::string& kind, const TDAOptions& restrictions) = 0;
  // Splits a script into statements the way the provider's SQL engine does.
  virtual std::vector<std::string> SplitStatements(const std::string& script) const = 0;
  // Asks a statement running on another thread to stop soon with an error;
  // safe to call from any thread while the provider is connected.
  virtual void Interrupt() {}
};

// Providers by name ("DBF"), registered by the provider's subsystem at start.
using TDAProviderFactory = std::function<std::unique_ptr<TDAProvider>()>;
void RegisterDAProvider(const std::string& name, TDAProviderFactory factory);
// Throws Exception "Provider not found: <name>" for an unknown name.
std::unique_ptr<TDAProvider> CreateDAProvider(const std::string& name);

}  // namespace qv

namespace qv {

// A record set held in memory: metadata answers and other small results.
class TDAMemoryRecordSet : public TDARecordSet {
 public:
  explicit TDAMemoryRecordSet(std::vector<TDAFieldDef> fields) : Fields_(std::move(fields)) {}
  void AddRow(std::vector<TDAValue> row) { Rows_.push_back(std::move(row)); }
  std::size_t RowCount() const { return Rows_.size(); }
  const std::vector<TDAFieldDef>& Fields() const override { return Fields_; }
  bool Next() override { return ++Current_ < Rows_.size(); }
  TDAValue Value(int index) const override { return Rows_.at(Current_).at(std::size_t(index)); }

 private:
  std::vector<TDAFieldDef> Fields_;
  std::vector<std::vector<TDAValue>> Rows_;
  std::size_t Current_ = std::size_t(-1);
};

}  // namespace qv
