// The SQL window's rules without a window: DEFINE and macro substitution, how
// a text runs, the copy texts and the status texts; and the worker that runs
// statements, over a real DBF folder.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "../../TestHome.h"
#include "../../dbaccess/DbfFixture.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "ui/logic/SqlRunner.h"
#include "ui/logic/SqlText.h"

namespace qv {
namespace {

std::string Substituted(const std::string& sql) {
  TDefinedValuesParser parser;
  // Collect runs first so that the values found in the text's own DEFINE lines are the ones
  // Substitute replaces in that same text.
  parser.Collect(sql);
  return parser.Substitute(sql);
}

// The cases expect names to match without regard to case (&&T finds t). A lowercase "define" line
// is not taken as a definition, and every DEFINE line is kept in the output.
TEST(SqlTextTest, DefineValuesAreSubstitutedAndTheirLinesStay) {
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"DEFINE t = orders\nselect * from &&t", "DEFINE t = orders\nselect * from orders"},
      {"DEFINE t=orders n  =  5\nselect * from &&T where no > &&n", "DEFINE t=orders n  =  5\nselect * from orders where no > 5"},
      // A quoted value keeps its blanks; "" inside quotes is one quotation mark.
      {"DEFINE c=\"New \"\"Old\"\" York\"\nselect '&&c'", "DEFINE c=\"New \"\"Old\"\" York\"\nselect 'New \"Old\" York'"},
      // A longer name is its own reference, not the shorter one with a tail.
      {"DEFINE t=a\nselect &&t, &&table", "DEFINE t=a\nselect a, &&table"},
      // Unknown names and texts without DEFINE stay as they are.
      {"select &&x from y", "select &&x from y"},
      {"define t = a\nselect &&t", "define t = a\nselect &&t"},
  };
  for (const auto& c : cases) EXPECT_EQ(Substituted(c.sql), c.expected) << c.sql;

  TDefinedValuesParser parser;
  // Three definitions sit on two DEFINE lines, one of them indented and ending in CRLF. They are
  // expected in order of appearance, with the trailing \r not part of the last value.
  parser.Collect("DEFINE a=1 b = 2\nselect 1\n  DEFINE c=3\r\n");
  ASSERT_EQ(parser.Values().size(), 3u);
  EXPECT_EQ(parser.Values()[1], std::make_pair(std::string("b"), std::string("2")));
  EXPECT_EQ(parser.Values()[2], std::make_pair(std::string("c"), std::string("3")));
}

TEST(SqlTextTest, MacrosAreFoundOnceOutsideQuotesAndReplaced) {
  // Each macro is expected once, in first-seen order and without regard to case, so &val and &VAL
  // count as one. The quoted &lit and the double-ampersand &&d are not macros, and the replacement
  // key "Val" matches both spellings.
  const std::string sql = "select * from t where a = &val and b = '&lit' and c = &&d and e = &VAL || &other";
  EXPECT_EQ(FindMacros(sql), (std::vector<std::string>{"val", "other"}));
  EXPECT_EQ(ReplaceMacros(sql, {{"Val", "7"}, {"other", "'x'"}}),
            "select * from t where a = 7 and b = '&lit' and c = &&d and e = 7 || 'x'");
  // An ampersand followed by a blank starts no macro, whether it is inside quotes or outside them.
  EXPECT_TRUE(FindMacros("select 'a & b', x & 1 from t").empty());
}

TEST(SqlTextTest, HowATextRuns) {
  const struct {
    const char* sql;
    bool query, count;
  } cases[] = {
      {"  SELECT * from t", true, true},
      {"\n\tselect count(*) from t", true, true},
      {"pragma table_info(t)", true, false},
      {"with x as (select 1) select * from x", false, true},
      {"update t set a = 1", false, true},
      {"DEFINE t=a\nselect * from a", false, true},
      {"select * from t PIVOT (x)", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunsAsQuery(c.sql), c.query) << c.sql;
    EXPECT_EQ(MayCountRecords(c.sql), c.count) << c.sql;
  }
  // Unlike substitution, removal also blanks the lowercase and the indented define lines, and
  // their line breaks stay. DEFINED_NAME survives because DEFINE there is not followed by a
  // definition.
  EXPECT_EQ(RemoveDefineLines("DEFINE t=a\nselect 1;\n  define x = 2\nDEFINED_NAME"), "\nselect 1;\n\nDEFINED_NAME");
}

// A name comes back only for "select *" from exactly one table with nothing after it but blanks or
// a semicolon. Square brackets around the name are dropped.
TEST(SqlTextTest, OnlyAPlainTableScanIsEditable) {
  EXPECT_EQ(EditableTable("select * from CUSTOMER"), "CUSTOMER");
  EXPECT_EQ(EditableTable(" SELECT *  FROM [CUSTOMER] ; "), "CUSTOMER");
  EXPECT_EQ(EditableTable("select NAME from CUSTOMER"), "");
  EXPECT_EQ(EditableTable("select * from A, B"), "");
  EXPECT_EQ(EditableTable("select * from A where x = 1"), "");
  EXPECT_EQ(EditableTable("select * from A;drop"), "");
  // Embedded single quotes are doubled and the whole text is wrapped in single quotes.
  EXPECT_EQ(SqlQuoted("O'Neil"), "'O''Neil'");
}

TEST(SqlTextTest, CopyTextOfEachMode) {
  const std::vector<std::string> labels = {"NAME", "CITY"};
  const std::vector<std::vector<std::string>> rows = {{"Ann", "Zürich"}, {"Bob", "Kraków"}};
  // cell reads the sample by (row, column); in the cases, -1 marks the row or column that is not
  // part of the selection.
  const auto cell = [&](int r, int c) { return rows[std::size_t(r)][std::size_t(c)]; };
  const struct {
    TGridSelectMode mode;
    int column, row;
    const char* expected;
  } cases[] = {
      {TGridSelectMode::Column, 1, -1, "CITY\r\nZürich\r\nKraków\r\n"},
      {TGridSelectMode::Row, -1, 1, "Bob\tKraków"},
      {TGridSelectMode::Cell, 0, 1, "Bob"},
      {TGridSelectMode::All, -1, -1, "NAME\tCITY\r\nAnn\tZürich\r\nBob\tKraków\r\n"},
      {TGridSelectMode::None, 0, 0, ""},
      {TGridSelectMode::Cell, 5, 0, ""},
  };
  // Column copies the label and then each value, every line ending in CRLF. Row joins its cells
  // with tabs and has no line ending. All adds a header line. A column index past the labels gives
  // an empty text.
  for (const auto& c : cases)
    EXPECT_EQ(GridCopyText({c.mode, c.column, c.row}, labels, 2, cell), c.expected) << int(c.mode);
  // With a row count of zero, All yields nothing at all, not even the header line.
  EXPECT_EQ(GridCopyText({TGridSelectMode::All, -1, -1}, labels, 0, cell), "");
}

TEST(SqlTextTest, PackedRowsKeepEveryCell) {
  TPackedRows rows;
  const std::string longText(300, 'x');
  // Empty cells, a non-ASCII cell and a 300-character cell are expected back unchanged. Growing
  // one cell through SetCell must leave its neighbours as they were.
  rows.Add({"", "Zürich", longText});
  rows.Add({"1", "", ""});
  EXPECT_EQ(rows.Size(), 2u);
  EXPECT_EQ(rows.Cell(0, 0), "");
  EXPECT_EQ(rows.Cell(0, 1), "Zürich");
  EXPECT_EQ(rows.Cell(0, 2), longText);
  rows.SetCell(0, 1, longText + "y");
  rows.SetCell(1, 0, "");
  EXPECT_EQ(rows.Cell(0, 1), longText + "y");
  EXPECT_EQ(rows.Cell(0, 2), longText);
  EXPECT_EQ(rows.Cell(1, 0), "");
  EXPECT_EQ(rows.Cell(1, 1), "");
}

TEST(SqlTextTest, StatusAndValueTexts) {
  // Each byte becomes two uppercase hex digits, including the zero byte; the explicit length 3
  // keeps that zero in the string.
  EXPECT_EQ(HexText(std::string("\x00\x1f\xab", 3)), "001FAB");
  // SecondsText takes milliseconds and drops trailing zeros: 250 gives "0.25", 3000 gives "3" and
  // 12345 gives "12.345".
  EXPECT_EQ(SecondsText(250), "0.25");
  EXPECT_EQ(SecondsText(3000), "3");
  EXPECT_EQ(SecondsText(12345), "12.345");
  EXPECT_EQ(ResultStatusText(true, 3, 1500), "3 record(s)  1.5 second(s)");
  // Without a result, the record count is left out and only the time is shown.
  EXPECT_EQ(ResultStatusText(false, -1, 20), "0.02 second(s)");
}

// The runner's events, handed over as a window's queue would: the test's
// thread runs them while it waits.
class EventQueue {
 public:
  TSqlRunner::TPost Post() {
    // The runner calls this from its worker thread. The call is queued under the lock and RunUntil
    // is woken, so every event body runs on the test's thread.
    return [this](std::function<void()> f) {
      std::lock_guard<std::mutex> lock(Mutex_);
      Calls_.push_back(std::move(f));
      Wake_.notify_all();
    };
  }
  // Runs calls until done() holds; false after 20 seconds.
  bool RunUntil(const std::function<bool()>& done) {
    // There is one deadline for the whole wait rather than one per call, so a steady stream of
    // events still ends after 20 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock<std::mutex> lock(Mutex_);
        // With its predicate, wait_until returns false only if the deadline passes while the queue
        // is still empty.
        if (!Wake_.wait_until(lock, until, [this] { return !Calls_.empty(); })) return false;
        call = std::move(Calls_.front());
        Calls_.pop_front();
      }
      // The call runs after the lock is released, so a worker posting meanwhile, or an event that
      // posts again, does not block on the non-recursive mutex.
      call();
    }
    return true;
  }

 private:
  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::deque<std::function<void()>> Calls_;
};

class SqlRunnerTest : public ::testing::Test {
 protected:
  // Builds NUMS.DBF with N from 1 to 250 and KIND "odd" or "even", connects the DBF provider to
  // the folder, and points the runner's events at members the tests read.
  void SetUp() override {
    RegisterDBAccessClasses();
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 250; ++i) rows.push_back({std::to_string(i), i % 2 ? "odd" : "even"});
    qvtest::WriteDBase3(dir_.File("NUMS.DBF"), {{"N", 'N', 5, 0}, {"KIND", 'C', 4, 0}}, rows);
    connection_.ProviderName = "DBF";
    connection_.Database = dir_.Path().string();
    connection_.Connect();
    TSqlRunner::TEvents events;
    events.Opened = [this](int, const std::vector<TDAFieldDef>& f) { fields_ = f; };
    // Each batch is appended, so rows_ grows across Fetch calls until RunAndWait clears it. atEnd_
    // and error_ keep only the last batch's values.
    events.Rows = [this](int, std::vector<TSqlRow> r, bool atEnd, const std::string& error) {
      for (auto& row : r) rows_.push_back(std::move(row));
      atEnd_ = atEnd;
      error_ = error;
      ++batches_;
    };
    events.Progress = [this](int, std::int64_t total) { progress_.push_back(total); };
    events.Finished = [this](int, const TSqlOutcome& o) {
      outcome_ = o;
      finished_ = true;
    };
    // Events go through the queue, so these members change only while a test is inside RunUntil.
    runner_ = std::make_unique<TSqlRunner>(&connection_, queue_.Post(), events, TFormatSettings());
  }

  void RunAndWait(const std::string& sql, bool count) {
    // Only finished_ and rows_ are reset; progress_ keeps accumulating across runs. The request
    // asks for a first batch of 100 rows.
    finished_ = false;
    rows_.clear();
    TSqlRequest request;
    request.Text = sql;
    request.AsQuery = RunsAsQuery(sql);
    request.CountRecords = count;
    request.FirstRows = 100;
    runner_->Run(request);
    ASSERT_TRUE(queue_.RunUntil([this] { return finished_; }));
  }

  qvtest::TempDir dir_;
  TDAConnection connection_;
  EventQueue queue_;
  std::unique_ptr<TSqlRunner> runner_;
  std::vector<TDAFieldDef> fields_;
  std::vector<TSqlRow> rows_;
  bool atEnd_ = false, finished_ = false;
  std::string error_;
  int batches_ = 0;
  std::vector<std::int64_t> progress_;
  TSqlOutcome outcome_;
};

TEST_F(SqlRunnerTest, AResultArrivesInBatchesWithItsCount) {
  // N > 10 leaves 240 rows. After the first batch of 100, two Fetch(100) calls deliver 100 and
  // then 40, and the last batch reports the end.
  RunAndWait("select N, KIND from NUMS where N > 10", true);
  EXPECT_TRUE(outcome_.HasResult);
  EXPECT_EQ(outcome_.Count, 240);
  ASSERT_EQ(fields_.size(), 2u);
  ASSERT_EQ(rows_.size(), 100u);
  EXPECT_EQ(rows_[0], (TSqlRow{"11", "odd"}));
  EXPECT_FALSE(atEnd_);
  runner_->Fetch(100);
  runner_->Fetch(100);
  ASSERT_TRUE(queue_.RunUntil([this] { return atEnd_; }));
  EXPECT_EQ(rows_.size(), 240u);
  EXPECT_EQ(rows_.back(), (TSqlRow{"250", "even"}));
}

TEST_F(SqlRunnerTest, AScriptCountsItsChangesAndStopsAtTheFirstError) {
  // N > 200 changes 50 rows and N = 1 changes one, 51 in all; the DEFINE line counts for nothing.
  RunAndWait("DEFINE x=1\nupdate NUMS set KIND = 'big' where N > 200;\nupdate NUMS set KIND = 'one' where N = 1;", false);
  EXPECT_EQ(outcome_.Error, "");
  EXPECT_EQ(outcome_.Affected, 51);
  EXPECT_FALSE(outcome_.HasResult);
  // Progress shows at each exact thousand rows changed.
  RunAndWait("update NUMS set KIND = 'a'; update NUMS set KIND = 'b'; update NUMS set KIND = 'c';"
             "update NUMS set KIND = 'd'; update NUMS set KIND = 'e' where N < 3",
             false);
  // Four full updates of 250 rows plus two rows for N < 3 make 1002. The running total reaches
  // exactly 1000 once, after the fourth statement, hence a single progress value.
  EXPECT_EQ(outcome_.Affected, 1002);
  EXPECT_EQ(progress_, (std::vector<std::int64_t>{1000}));
  // Puts rows 1 and 3 and the rows above 200 back to known kinds before the failing script.
  RunAndWait("update NUMS set KIND = 'one' where N = 1; update NUMS set KIND = 'odd' where N = 3;"
             "update NUMS set KIND = 'big' where N > 200", false);
  // The script is expected to stop at the bad select: row 2's update before it stays, row 3's
  // update after it never runs, and the select that follows shows row 3 still "odd".
  RunAndWait("update NUMS set KIND = 'x' where N = 2; select nonsense from NUMS; update NUMS set KIND = 'y' where N = 3",
             false);
  EXPECT_TRUE(outcome_.ScriptFailed);
  EXPECT_NE(outcome_.Error.find("nonsense"), std::string::npos) << outcome_.Error;
  RunAndWait("select KIND from NUMS where N in (1, 2, 3, 201) order by N", false);
  EXPECT_EQ(rows_, (std::vector<TSqlRow>{{"one"}, {"x"}, {"odd"}, {"big"}}));
}

// Edited rows are written while the result is still open; reading on gives
// the remaining rows in order.
TEST_F(SqlRunnerTest, UpdatesWhileAResultIsOpen) {
  // Only the first 100 rows have arrived when the two updates are sent, one of them to row 250,
  // which has not been read yet.
  RunAndWait("select rowid, N, KIND from NUMS", false);
  ASSERT_EQ(rows_.size(), 100u);
  EXPECT_FALSE(atEnd_);
  std::string error = "not called";
  // The callback receives an empty string on success; "not called" tells whether it has run yet.
  runner_->Execute({"update NUMS set KIND = 'five' where rowid = 5", "update NUMS set KIND = 'last' where rowid = 250"},
                   [&error](const std::string& e) { error = e; });
  ASSERT_TRUE(queue_.RunUntil([&error] { return error != "not called"; }));
  EXPECT_EQ(error, "");
  runner_->Fetch(1000);
  ASSERT_TRUE(queue_.RunUntil([this] { return atEnd_; }));
  ASSERT_EQ(rows_.size(), 250u);
  // Column 1 is N, so row i must hold i + 1: the remaining rows came in order, none lost or
  // repeated despite the writes.
  for (std::size_t i = 0; i < rows_.size(); ++i) ASSERT_EQ(rows_[i][1], std::to_string(i + 1));
  EXPECT_EQ(rows_.back()[2], "last");
  RunAndWait("select KIND from NUMS where N in (5, 6)", false);
  EXPECT_EQ(rows_, (std::vector<TSqlRow>{{"five"}, {"even"}}));
}

TEST_F(SqlRunnerTest, InterruptStopsALongStatementAndTheNextRuns) {
  TSqlRequest request;
  // The recursive CTE has no end condition, so only Interrupt ends it. With AsQuery false it runs
  // as a script.
  request.Text = "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";
  request.AsQuery = false;
  finished_ = false;
  runner_->Run(request);
  // The pause lets the worker get into the statement, so Interrupt lands while it is running.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(runner_->Busy());
  runner_->Interrupt();
  ASSERT_TRUE(queue_.RunUntil([this] { return finished_; }));
  EXPECT_TRUE(outcome_.Interrupted);
  EXPECT_EQ(outcome_.Error, "interrupted");
  EXPECT_TRUE(outcome_.ScriptFailed);
  // The same as one query.
  request.Text = "select (" + request.Text + ")";
  request.AsQuery = true;
  finished_ = false;
  runner_->Run(request);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  runner_->Interrupt();
  ASSERT_TRUE(queue_.RunUntil([this] { return finished_; }));
  EXPECT_EQ(outcome_.Error, "interrupted");
  // Run as a single query, the interruption does not mark a failed script, unlike the script run
  // above.
  EXPECT_FALSE(outcome_.ScriptFailed);
  // The connection still works after both interruptions: the plain count returns all 250 rows.
  RunAndWait("select count(*) from NUMS", false);
  EXPECT_EQ(outcome_.Error, "");
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_EQ(rows_[0][0], "250");
}

}  // namespace
}  // namespace qv
