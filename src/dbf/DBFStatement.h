#pragma once
// Recognition of the DBF statements that act on table files directly (CREATE
// TABLE, DROP TABLE, CREATE/DROP INDEX, ALTER TABLE, PACK, ZAP, REINDEX). Any
// other text is left to the SQL engine.
#include <string>
#include <vector>

#include "dbf/DBFTypes.h"

namespace qv {

enum TDBFTableAction : int {
  taNone = 0,
  taCreate,
  taDrop,
  taPack,
  taZap,
  taReindex,
  taAlter,
  taCreateIndex,
  taDropIndex
};

enum TAlterOperation : int { aoNone = 0, aoAddField, aoDropField, aoAlterField };

struct TDBFColumnDef {
  std::string Name;
  std::string TypeName;  // as written ("varchar", "integer", "AUTOINC" after PRIMARY on INT)
  int Length = -1;       // -1: not given
  int Scale = -1;
  bool NotNull = false;
  bool AutoIncrement = false;
  bool HasDefault = false;
  std::string DefaultValue;
};

enum TDBFConstraintKind : int { ckPrimaryKey = 0, ckUnique, ckCheck, ckForeignKey };

struct TDBFConstraintDef {
  TDBFConstraintKind Kind = ckPrimaryKey;
  std::string Name;          // made from the table and column names
  std::vector<int> Columns;  // positions in the column list, 0-based
  std::string Expression;    // CHECK text
};

// The members of a recognised statement.
struct TDBFStatement {
  TDBFTableAction TableAction = taNone;
  std::string TableName;  // as written, quotes included
  std::vector<TDBFColumnDef> Columns;
  std::vector<TDBFConstraintDef> Constraints;
  bool PackMemo = false;
  bool PackDbf = false;
  TAlterOperation AlterOperation = aoNone;
  std::string IndexName;
  std::vector<std::string> IndexExpressions;  // one per index, split at top-level commas
};

// Fills `statement` and returns true for a table action; returns false for text
// the SQL engine runs. Throws Exception with the parser's messages
// ("Unexpected token %s", "TableName expected", ...) for a malformed statement.
bool ParseDBFStatement(const std::string& sql, TDBFStatement& statement);

// The field letter of a type name of CREATE/ALTER TABLE ("CHAR" -> 'C', ...);
// throws "Unknown field type %s".
char FieldLetterFromTypeName(const std::string& typeName);
// The length a field of that letter takes when none is given; 0 when the letter
// has none. memoPointerLength is 4 for FoxPro 2 and Visual FoxPro, 10 for
// HiPer-Six, else 10.
int DefaultFieldLength(char letter, int memoPointerLength);
// The letter a column of that type name gets in a new table of the format
// (Visual FoxPro keeps "+" as I and O as B); throws "Unknown field type %s".
char StoredFieldLetter(TDBFFormat format, const std::string& typeName);
// Whether CREATE TABLE in that format takes a column of the type name ("Memo",
// "Varchar(254)": the part before "(" counts); false for unknown names. An
// auto-detecting folder creates Visual FoxPro tables.
bool CanCreateFieldType(TDBFFormat format, const std::string& typeName);

// The DBF statement words added to the SQL engine's keywords.
const std::vector<std::string>& DBFStatementWords();
// True for a keyword of the SQL engine or of the DBF statements (any case).
bool IsDBFParserKeyword(const std::string& word);

}  // namespace qv
