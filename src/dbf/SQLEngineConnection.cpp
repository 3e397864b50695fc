/*
 * Wraps one private in-memory SQLite connection. Open creates it, registers the dialect's
 * functions and probes it with a query of sqlite_master; Close releases it and forgets the
 * attached schemas. Statements go either through ExecuteDirect, for text whose results are not
 * needed, or through Prepare and then Run. Run hands a statement with result columns to a
 * TSQLiteRecordSet and steps any other statement to its end to report the change count. Schema
 * names are kept upper-cased in Schemas_, so AttachSchema attaches each name once whatever its
 * letter case.
 */
#include "dbf/SQLEngineConnection.h"

#include "dbf/SQLiteRecordSet.h"
#include "platform/TextUtil.h"

namespace qv {

void RegisterSQLEngineFunctions(sqlite3* db);  // SQLEngineFunctions.cpp

TSQLEngineConnection::~TSQLEngineConnection() { Close(); }

// Prefers the connection's own message, which is more specific, and falls back to the generic text
// for the code when there is no handle yet.
void TSQLEngineConnection::Fail(int code) const {
  throw ESQLEngineError(code, Db_ ? sqlite3_errmsg(Db_) : sqlite3_errstr(code));
}

// Calling Open on an open connection does nothing; Db_ is set only after a successful open, so a
// failed open leaves IsOpen false.
void TSQLEngineConnection::Open() {
  if (Db_) return;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even when it fails, so its message is read before that
    // handle is closed.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw ESQLEngineError(rc, message);
  }
  Db_ = db;
  // A fresh database has no attached schemas, so names remembered from an earlier connection are
  // dropped.
  Schemas_.clear();
  RegisterFunctions();
  // A first statement proves the database answers; busy and locked are no failure here.
  const int check = sqlite3_exec(Db_, "select * from sqlite_master", nullptr, nullptr, nullptr);
  if (check != SQLITE_OK && check != SQLITE_BUSY && check != SQLITE_LOCKED && check != 262) {
    const std::string message = sqlite3_errmsg(Db_);
    // Close resets Db_ and the schema set, so a failed probe leaves the object as if it had never
    // been opened.
    Close();
    throw ESQLEngineError(check, message);
  }
}

void TSQLEngineConnection::Close() {
  if (!Db_) return;
  sqlite3_close_v2(Db_);
  Db_ = nullptr;
  Schemas_.clear();
}

void TSQLEngineConnection::RegisterFunctions() { RegisterSQLEngineFunctions(Db_); }

void TSQLEngineConnection::ExecuteDirect(const std::string& sql) {
  if (!Db_) throw ESQLEngineError(SQLITE_MISUSE, "Database is not open");
  char* err = nullptr;
  const int rc = sqlite3_exec(Db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The engine's message in err is copied before sqlite3_free releases it.
    const std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw ESQLEngineError(rc, message);
  }
}

std::unique_ptr<TSQLiteStatement> TSQLEngineConnection::Prepare(const std::string& sql) {
  if (!Db_) throw ESQLEngineError(SQLITE_MISUSE, "Database is not open");
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(Db_, sql.c_str(), int(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Fail(rc);
  }
  if (!stmt) return nullptr;  // only blanks or comments
  return std::make_unique<TSQLiteStatement>(stmt);
}

std::unique_ptr<TDARecordSet> TSQLEngineConnection::Run(std::unique_ptr<TSQLiteStatement> statement,
                                                        std::int64_t& rowsAffected) {
  rowsAffected = 0;
  if (!statement) return nullptr;
  // A statement with result columns becomes a record set even when it yields no rows; the record
  // set takes ownership of the statement, and the current UseUnicode decides its string field
  // types.
  if (sqlite3_column_count(statement->Handle()) > 0)
    return std::make_unique<TSQLiteRecordSet>(Db_, std::move(statement), UseUnicode);
  int rc;
  while ((rc = sqlite3_step(statement->Handle())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) Fail(rc);
  // Only statements without result columns reach here; the count is that of the connection's most
  // recent INSERT, UPDATE or DELETE.
  rowsAffected = sqlite3_changes64(Db_);
  return nullptr;
}

void TSQLEngineConnection::AttachSchema(const std::string& schema) {
  if (SchemaAttached(schema)) return;
  // The name is appended exactly as given, so callers pass it already normalized; each schema is a
  // separate empty in-memory database.
  ExecuteDirect("ATTACH DATABASE ':memory:' AS " + schema);
  Schemas_.insert(UpperCase(schema));
}

bool TSQLEngineConnection::SchemaAttached(const std::string& schema) const {
  return Schemas_.count(UpperCase(schema)) != 0;
}

// Example: "a; 'x;y'; b" splits after "a;" and, because the quoted semicolon leaves the text
// incomplete, after "'x;y';", giving "a", "'x;y'" and "b"; a final statement without a semicolon
// is kept, and the empty piece from ";;" is dropped.
std::vector<std::string> TSQLEngineConnection::SplitStatements(const std::string& script) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < script.size(); ++i) {
    current += script[i];
    if (script[i] != ';') continue;
    // A semicolon ends a statement only where the engine says the text is complete
    // (not inside quotes, comments or a trigger body).
    if (sqlite3_complete(current.c_str())) {
      // The terminating semicolon is cut off before trimming.
      const std::string t = Trim(current.substr(0, current.size() - 1));
      if (!t.empty()) out.push_back(t);
      current.clear();
    }
  }
  const std::string rest = Trim(current);
  if (!rest.empty()) out.push_back(rest);
  return out;
}

}  // namespace qv
