#pragma once
// The private in-memory SQL database that runs every statement over DBF tables:
// one SQLite connection on ":memory:" with the math functions of the SQL dialect
// registered, schemas attached per folder, and statements prepared and run with
// typed results (SQLiteRecordSet.h).
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/DataAccess.h"
#include "platform/Exception.h"

namespace qv {

// An error reported by the SQL engine: its code and its message text.
class ESQLEngineError : public Exception {
 public:
  ESQLEngineError(int code, const std::string& message) : Exception(message), Code(code) {}
  int Code;
};

// A prepared statement, finalized on destruction.
class TSQLiteStatement {
 public:
  explicit TSQLiteStatement(sqlite3_stmt* stmt) : Stmt_(stmt) {}
  ~TSQLiteStatement() { sqlite3_finalize(Stmt_); }
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;
  sqlite3_stmt* Handle() const { return Stmt_; }

 private:
  sqlite3_stmt* Stmt_;
};

class TSQLEngineConnection {
 public:
  TSQLEngineConnection() = default;
  virtual ~TSQLEngineConnection();
  TSQLEngineConnection(const TSQLEngineConnection&) = delete;
  TSQLEngineConnection& operator=(const TSQLEngineConnection&) = delete;

  // Opens ":memory:", registers the SQL functions and runs the sanity query.
  virtual void Open();
  virtual void Close();
  bool IsOpen() const { return Db_ != nullptr; }
  sqlite3* Handle() const { return Db_; }
  std::string ServerVersion() const { return sqlite3_libversion(); }

  // String columns are delivered as wide strings.
  bool UseUnicode = false;

  // Runs statements that return no rows; throws ESQLEngineError.
  void ExecuteDirect(const std::string& sql);
  // Prepares one statement; nullptr for text without a statement (blanks, comments).
  // Throws ESQLEngineError with the engine's code and message.
  std::unique_ptr<TSQLiteStatement> Prepare(const std::string& sql);
  // Runs a prepared statement: rows give a record set (which takes the statement),
  // otherwise it is stepped to the end and the change count returned.
  std::unique_ptr<TDARecordSet> Run(std::unique_ptr<TSQLiteStatement> statement, std::int64_t& rowsAffected);

  // "ATTACH DATABASE ':memory:' AS <schema>" once per schema name (already normalized).
  void AttachSchema(const std::string& schema);
  bool SchemaAttached(const std::string& schema) const;

  // Splits a script into statements as the engine does (complete-statement rule).
  static std::vector<std::string> SplitStatements(const std::string& script);

 private:
  void RegisterFunctions();
  [[noreturn]] void Fail(int code) const;

  sqlite3* Db_ = nullptr;
  std::set<std::string> Schemas_;  // upper-case
};

}  // namespace qv
