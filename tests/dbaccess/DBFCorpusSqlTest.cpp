// SQL over a folder of DBF files that other programs wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Corpus.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbf/DBFConnProvider.h"

namespace {

// This folder of DBF files, taken from another project's test resources, serves as a single
// database.
const std::string kFolder = qvtest::CorpusPath() + "/albfernandez_javadbf/src/test/resources";

// Before each test, connects a DBF connection to the corpus folder, or skips the test when the
// folder is absent.
struct CorpusFolder : ::testing::Test {
  void SetUp() override {
    if (!std::filesystem::is_directory(kFolder)) GTEST_SKIP() << "corpus not found";
    qv::RegisterDBFClasses();
    conn.ProviderName = "DBF";
    conn.Database = kFolder;
    // Data and metadata errors are set to be ignored because other programs wrote these files.
    for (const char* o : {"Direct", "IgnoreDataErrors", "IgnoreMetadataErrors"}) conn.SetOption(o, "True");
    conn.Connect();
  }
  // Runs the query and returns the first column of every row as text.
  std::vector<std::string> Column(const std::string& sql) {
    qv::TDAQuery q(&conn);
    q.SQL = sql;
    q.Open();
    std::vector<std::string> out;
    for (; !q.Eof(); q.Next()) out.push_back(q.Field(0).AsString());
    return out;
  }
  qv::TDAConnection conn;
};

}  // namespace

TEST_F(CorpusFolder, AggregatesAndFiltersOverWrittenByOthers) {
  EXPECT_EQ(Column("select count(*) from countries"), std::vector<std::string>{"177"});
  // Compares a direct filter with one applied to a computed expression over a subquery; both
  // counts must agree.
  EXPECT_EQ(Column("select count(*) from countries where pop_est > 100000000"),
            Column("select count(*) from (select pop_est from countries) where pop_est + 0 > 100000000"));
  EXPECT_EQ(Column("select name from continents where name >= 'S' order by name"),
            (std::vector<std::string>{"South America"}));
}

TEST_F(CorpusFolder, ComparisonsAreHandedToTheScanPlan) {
  // The plan's index number names the filter that carries the comparison into the scan.
  qv::TDAQuery q(&conn);
  q.SQL = "explain query plan select name from countries where pop_est > 100000000";
  q.Open();
  ASSERT_FALSE(q.Eof());
  // Column 3 of the first plan row holds the detail text, which must mention a virtual-table
  // index.
  EXPECT_NE(q.Field(3).AsString().find("VIRTUAL TABLE INDEX"), std::string::npos) << q.Field(3).AsString();
}

TEST_F(CorpusFolder, AMissingMemoFileFailsTheStatementAndTheConnectionGoesOn) {
  qv::TDAQuery q(&conn);
  q.SQL = "select * from books";
  // Opening this table throws, and the query that follows shows the same connection still answers.
  EXPECT_THROW(q.Open(), qv::Exception);
  EXPECT_EQ(Column("select count(*) from continents"), std::vector<std::string>{"7"});
}
