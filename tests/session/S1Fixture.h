/*
 * A gtest fixture registers the data-access and format classes, writes three dBase III tables into
 * a temporary folder and logs a "Dbf" database factory on to that folder. It then installs that
 * factory, and a convert factory built on its connection, as the global source factories. The
 * SavedFactories member is built with the fixture, before SetUp, so it captures the earlier
 * globals and puts them back afterwards. Session writes given text to a new numbered .uld file.
 * ReadRows opens a reader, gathers every field of every row as text and closes it.
 */
#pragma once
// A DBF folder written in the test and logged on as the source database, with
// the global source factories pointed at it for the duration of one test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/Files.h"
#include "../dbaccess/DbfFixture.h"
#include "SavedFactories.h"
#include "base/GlobalStore.h"
#include "formats/ConvertFormatClasses.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DataReader.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"

namespace qvtest {

struct SourceDatabase : ::testing::Test {
  void SetUp() override {
    qv::RegisterDBAccessClasses();
    qv::RegisterConvertFormatClasses();
    // customers has three rows of ID, NAME and CITY; twelve has rows 1..12; orders has two rows
    // with a two-decimal AMOUNT.
    WriteDBase3(dir.File("customers.dbf"), {{"ID", 'N', 5, 0}, {"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}},
                {{"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "Cid", "Lima"}});
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({std::to_string(i), "r" + std::to_string(i)});
    WriteDBase3(dir.File("twelve.dbf"), {{"N", 'N', 3, 0}, {"T", 'C', 4, 0}}, rows);
    WriteDBase3(dir.File("orders.dbf"), {{"NO", 'N', 4, 0}, {"AMOUNT", 'N', 8, 2}},
                {{"10", "1.50"}, {"11", "2.25"}});
    dbFactory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    // Logon uses the single string "dbf_database=<folder>". If it fails, ASSERT ends SetUp before
    // the globals are replaced.
    ASSERT_TRUE(dbFactory->DBLogon().LogonFromStrings({"dbf_database=" + dir.Path().string()}));
    // The convert factory keeps a pointer to dbFactory's connection, so dbFactory must outlive it.
    // Members are destroyed in reverse order, so convertFactory goes first.
    convertFactory = std::make_unique<qv::TDBConvertObjectFactory>(&dbFactory->Connection());
    qv::GSourceDBFactory = dbFactory.get();
    qv::GSourceConvertFactory = convertFactory.get();
  }
  std::string Session(const std::string& text) {
    // The counter gives s1.uld, s2.uld and so on, so each call in one test writes a separate file.
    const std::string f = dir.File("s" + std::to_string(++files) + ".uld");
    WriteAll(f, text);
    return f;
  }

  TempDir dir;
  std::unique_ptr<qv::TDBObjectFactory> dbFactory;
  std::unique_ptr<qv::TDBConvertObjectFactory> convertFactory;
  // Declared last, so it is destroyed first: the old globals are restored before the two factories
  // they point at are freed.
  qvtest::SavedFactories saved;
  int files = 0;
};

// Every row of a reader from its current position, each column as text.
inline std::vector<std::vector<std::string>> ReadRows(qv::TDataReader& r) {
  std::vector<std::vector<std::string>> out;
  // The reader is opened here and closed after the loop, so callers pass it closed and get it back
  // closed.
  r.Open();
  for (; r.HasNext(); r.Next()) {
    // Each row is sized from FieldCount and filled by index through FieldValue.
    std::vector<std::string> row(static_cast<std::size_t>(r.FieldCount()));
    for (int i = 0; i < r.FieldCount(); ++i) r.FieldValue(i, row[static_cast<std::size_t>(i)]);
    out.push_back(row);
  }
  r.Close();
  return out;
}

}  // namespace qvtest
