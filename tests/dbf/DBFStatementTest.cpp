/*
 * Checks ParseDBFStatement on the table commands it handles: DROP, ZAP, REINDEX, PACK, DROP INDEX,
 * CREATE TABLE and INDEX, and ALTER TABLE. For these it fills a TDBFStatement and returns true.
 * For other SQL it returns false and leaves TableAction at taNone, so the text can go to the SQL
 * engine. A malformed command it handles throws an Exception carrying the parser's message.
 * Columns and constraints come out normalised, and the type-name and keyword lookups are checked
 * as well.
 */
#include <gtest/gtest.h>

#include "dbf/DBFStatement.h"
#include "platform/Exception.h"

using qv::TDBFStatement;

// Keywords match in any case, while the table name is kept as written, quotes included. In DROP
// INDEX the name after ON is the table.
TEST(DBFStatement, RecognisesTableActions) {
  struct Case { const char* sql; qv::TDBFTableAction action; const char* table; };
  const Case cases[] = {
      {"DROP TABLE customers", qv::taDrop, "customers"},
      {"drop table \"ORDER\"", qv::taDrop, "\"ORDER\""},
      {"ZAP c.dbf", qv::taZap, "c.dbf"},
      {"reindex orders", qv::taReindex, "orders"},
      {"PACK customers", qv::taPack, "customers"},
      {"DROP INDEX byname ON customers", qv::taDropIndex, "customers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // Each case parses into a fresh statement, so no field carries over from an earlier case.
    TDBFStatement st;
    ASSERT_TRUE(qv::ParseDBFStatement(c.sql, st));
    EXPECT_EQ(st.TableAction, c.action);
    EXPECT_EQ(st.TableName, c.table);
  }
}

TEST(DBFStatement, OtherTextGoesToTheSQLEngine) {
  for (const char* sql : {"SELECT * FROM customers", "  insert into t values (1)", "update t set a = 1",
                          "-- comment\nselect 1", "with x as (select 1) select * from x"}) {
    TDBFStatement st;
    // Leading blanks, a leading comment and WITH still count as other SQL.
    EXPECT_FALSE(qv::ParseDBFStatement(sql, st)) << sql;
    EXPECT_EQ(st.TableAction, qv::taNone);
  }
}

TEST(DBFStatement, PackMemoOrDbfOnly) {
  TDBFStatement st;
  ASSERT_TRUE(qv::ParseDBFStatement("PACK MEMO customers", st));
  EXPECT_TRUE(st.PackMemo);
  EXPECT_FALSE(st.PackDbf);
  EXPECT_EQ(st.TableName, "customers");
  ASSERT_TRUE(qv::ParseDBFStatement("pack dbf customers", st));
  EXPECT_TRUE(st.PackDbf);
  // The statement here is reused. PackMemo was true after the first parse and is false now, so
  // flags from earlier parses do not carry over. MEMO with no name after it is taken as the table
  // name, in lower case as written.
  ASSERT_TRUE(qv::ParseDBFStatement("PACK memo", st));  // a table called MEMO
  EXPECT_EQ(st.TableName, "memo");
  EXPECT_FALSE(st.PackMemo);
}

// Column names are upper-cased, but the table name keeps its case. numeric(12, 2) fills Length and
// Scale, NULL leaves NotNull false, and DEFAULT keeps its quotes.
TEST(DBFStatement, CreateTableColumnsAndNamedConstraints) {
  TDBFStatement st;
  ASSERT_TRUE(qv::ParseDBFStatement(
      "CREATE TABLE Orders (id integer, name varchar(30) NOT NULL DEFAULT 'x', amount numeric(12, 2) NULL, "
      "code char(5) UNIQUE, qty int PRIMARY, CONSTRAINT given PRIMARY KEY (id), UNIQUE (name, code), "
      "CHECK (amount > 0), FOREIGN KEY (code) REFERENCES other (c) ON DELETE CASCADE)",
      st));
  EXPECT_EQ(st.TableAction, qv::taCreate);
  EXPECT_EQ(st.TableName, "Orders");
  ASSERT_EQ(st.Columns.size(), 5u);
  EXPECT_EQ(st.Columns[0].Name, "ID");
  EXPECT_TRUE(st.Columns[0].AutoIncrement);  // single-column primary key of type "integer"
  EXPECT_EQ(st.Columns[1].TypeName, "varchar");
  EXPECT_EQ(st.Columns[1].Length, 30);
  EXPECT_TRUE(st.Columns[1].NotNull);
  EXPECT_EQ(st.Columns[1].DefaultValue, "'x'");
  EXPECT_EQ(st.Columns[2].Length, 12);
  EXPECT_EQ(st.Columns[2].Scale, 2);
  EXPECT_FALSE(st.Columns[2].NotNull);
  EXPECT_EQ(st.Columns[4].TypeName, "AUTOINC");  // PRIMARY on INT
  std::vector<std::string> names;
  // Constraint names are built from the lower-cased table and column names. The column-level
  // UNIQUE on code comes first. Both PRIMARY on qty and the named PRIMARY KEY become pk_orders, so
  // "given" does not appear. CHECK becomes c_orders.
  for (const auto& c : st.Constraints) names.push_back(c.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"u_orders_code", "pk_orders", "pk_orders", "u_orders_name_code",
                                             "c_orders", "fk_orders_code"}));
}

TEST(DBFStatement, CreateIndexAndAlterTable) {
  TDBFStatement st;
  ASSERT_TRUE(qv::ParseDBFStatement("CREATE INDEX byname ON customers (UPPER(name), city)", st));
  EXPECT_EQ(st.IndexName, "byname");
  // Index expressions are kept as written, function calls included.
  EXPECT_EQ(st.IndexExpressions, (std::vector<std::string>{"UPPER(name)", "city"}));

  // ADD COLUMN upper-cases the new column's name. The COLUMN keyword is optional in DROP, and
  // ALTER COLUMN accepts NEXTVALUE and STEP after the type.
  ASSERT_TRUE(qv::ParseDBFStatement("ALTER TABLE customers ADD COLUMN note char(20) NOT NULL", st));
  EXPECT_EQ(st.AlterOperation, qv::aoAddField);
  EXPECT_EQ(st.Columns.at(0).Name, "NOTE");
  EXPECT_EQ(st.Columns[0].Length, 20);
  ASSERT_TRUE(qv::ParseDBFStatement("alter table customers drop note", st));
  EXPECT_EQ(st.AlterOperation, qv::aoDropField);
  ASSERT_TRUE(qv::ParseDBFStatement("ALTER TABLE customers ALTER COLUMN note numeric(10, 2) NEXTVALUE 5 STEP 1", st));
  EXPECT_EQ(st.AlterOperation, qv::aoAlterField);
  EXPECT_EQ(st.Columns[0].Scale, 2);
}

// A statement that starts like a handled command throws instead of returning false, so CREATE VIEW
// and DROP TRIGGER never reach the SQL engine. what() carries the exact parser message.
TEST(DBFStatement, MalformedStatementsGiveTheParserMessages) {
  struct Case { const char* sql; const char* message; };
  const Case cases[] = {
      {"CREATE VIEW v AS SELECT 1", "Unexpected token VIEW"},
      {"DROP TRIGGER x", "Unexpected token TRIGGER"},
      {"DROP TABLE", "TableName expected"},
      {"ZAP", "TableName expected"},
      {"CREATE INDEX ON t (a)", "IndexName expected"},
      {"CREATE INDEX i ON t a", "Invalid index expression"},
      {"CREATE TABLE t (a char(3) NOT 5)", "\"NULL\" expected after \"NOT\" instead of \"5\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TDBFStatement st;
    try {
      qv::ParseDBFStatement(c.sql, st);
      ADD_FAILURE() << "no error";
    } catch (const qv::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Type names match in any case, and an unknown one throws with its name. DefaultFieldLength gives
// 20 for N with 10, keeps 4 for M with 4, and gives 0 for C. Keywords also match in any case.
TEST(DBFStatement, TypeNamesAndDefaultLengths) {
  EXPECT_EQ(qv::FieldLetterFromTypeName("varchar"), 'V');
  EXPECT_EQ(qv::FieldLetterFromTypeName("DOUBLE"), 'O');
  EXPECT_EQ(qv::FieldLetterFromTypeName("NullFlags"), '0');
  try {
    qv::FieldLetterFromTypeName("SERIAL");
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Unknown field type SERIAL");
  }
  EXPECT_EQ(qv::DefaultFieldLength('N', 10), 20);
  EXPECT_EQ(qv::DefaultFieldLength('M', 4), 4);
  EXPECT_EQ(qv::DefaultFieldLength('C', 10), 0);
  EXPECT_TRUE(qv::IsDBFParserKeyword("order"));
  EXPECT_TRUE(qv::IsDBFParserKeyword("Zap"));
  EXPECT_FALSE(qv::IsDBFParserKeyword("customers"));
}
