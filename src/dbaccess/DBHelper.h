#pragma once
// The SQL spelling of a database type: how names are quoted, literals escaped,
// parameters named, which statement tests a connection, and the type words the
// wizards and the table creator use. Stateless; created by name per type
// ("U" + type + "DBHelper").
#include <string>
#include <vector>

#include "base/RttiUtil.h"

namespace qv {

class TDAConnection;

class TDBHelper : public TObject {
 public:
  virtual std::string QuoteName(const std::string& name) const { return name; }
  // Every "'" doubled.
  virtual std::string EscapeLiteral(const std::string& text) const;
  virtual int BatchSize() const { return 1000; }
  virtual std::string ParamName(const std::string& name) const { return ":" + name; }
  virtual bool NeedsStringToDate() const = 0;
  // Empty unless NeedsStringToDate; a type that needs it must override this.
  virtual std::string StringToDateFunction() const;
  // A statement that proves the connection alive; empty when the type has none.
  virtual std::string TestStatement() const { return ""; }
  // The SQL rewritten to return its first count rows.
  virtual std::string FirstRowsSQL(const std::string& sql, int count) const;
  virtual std::string BlobTypeName() const { return "BLOB"; }
  virtual std::string ClobTypeName() const { return "CLOB"; }
  virtual bool CanCountRecords(const TDAConnection& connection, const std::string& sql) const;
  // Rewrites name=type entries for a target connection of this type (nullptr:
  // no target factory, nothing to do).
  virtual void AdjustTargetTypes(std::vector<std::string>& nameTypes, const TDAConnection* target) const;

  // QuoteName(name), or QuoteName(schema) + "." + QuoteName(name) for a non-blank schema.
  std::string QuoteQualifiedName(const std::string& schema, const std::string& name) const;
  // The quoted names joined by ",".
  std::string QuoteNameList(const std::vector<std::string>& names) const;
};

class TDBFDBHelper : public TDBHelper {
 public:
  // "[" + name + "]", unless the name already holds "["; a name holding "]"
  // cannot be bracketed and is double-quoted instead.
  std::string QuoteName(const std::string& name) const override;
  bool NeedsStringToDate() const override { return false; }
  std::string BlobTypeName() const override { return "General"; }
  std::string ClobTypeName() const override { return "Memo"; }
  // For a target whose "DBFFormat" is neither "dfAuto" nor "dfVisualFoxPro":
  // varchar(n) -> char(n) (varchar(255) -> char(254)), datetime -> date,
  // integer, double, float -> numeric.
  void AdjustTargetTypes(std::vector<std::string>& nameTypes, const TDAConnection* target) const override;
};

}  // namespace qv
