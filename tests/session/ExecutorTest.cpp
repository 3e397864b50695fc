// Sessions run end to end over a DBF folder: rows, error limits, rejected
// rows, row ranges, sessions of several tables and the closing totals.
#include <gtest/gtest.h>

#include <filesystem>

#include "SessionTestSupport.h"
#include "base/Log.h"
#include "convert/ExcelWriter.h"
#include "convert/Outputer.h"
#include "session/ConvertSessionExecutor.h"
#include "session/FileDestOptions.h"
#include "session/GridDataConverter.h"
#include "session/SourceOptions.h"
#include "workbook/model/XLSBook.h"

namespace {

using qvtest::ReadAll;
using qvtest::WriteDBase3;
namespace fs = std::filesystem;

// The workbook writer refusing values that start with "bad", as a destination
// that cannot take some values would.
class TRefusingWriter : public qv::TDirectExcelWriter {
 public:
  // rfind at position 0 can only match at the start, so this tests for the prefix bad. A refused
  // value throws before it reaches the workbook, and the converter counts it as a row error.
  void SetValue(int index, const std::string& value) override {
    if (value.rfind("bad", 0) == 0) throw qv::Exception("refused value " + value);
    TDirectExcelWriter::SetValue(index, value);
  }
};

class TRefusingExport : public qv::TExcelExportOptions {
 public:
  // Overriding CreateWriter puts the refusing writer into a file destination in place of the usual
  // one.
  void CreateWriter() override { Writer = std::make_unique<TRefusingWriter>(); }
};

// Every sheet of a workbook as rows of texts.
std::vector<std::vector<std::string>> Rows(const std::string& file, int sheet = 0) {
  // Reads the workbook and returns the sheet at index sheet as texts, one vector per row from row
  // 0 to LastRow.
  qv::TXLSBook book;
  book.SetFilename(file);
  book.Read();
  auto* s = book.Items(sheet);
  s->CalcDimensions();
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r <= s->LastRow(); ++r) {
    std::vector<std::string> row;
    // GetAsString takes the column first, then the row.
    for (int c = 0; c <= s->LastCol(); ++c) row.push_back(s->GetAsString(c, r));
    rows.push_back(row);
  }
  return rows;
}

struct Executor : qvtest::SessionFolder {
  void SetUp() override {
    // Each test logs to run.log in its own folder and also captures log lines in memory for
    // DebugLines.
    SessionFolder::SetUp();
    log = dir.File("run.log");
    qv::TLog::Global().AddAppender(&memory);
  }
  void TearDown() override {
    // The appender is removed before the fixture and its memory member go away, so the global log
    // is not left holding that address.
    qv::TLog::Global().RemoveAppender(&memory);
    SessionFolder::TearDown();
  }
  std::string TableSession(const std::string& table, const std::string& out, const std::string& extra = "") {
    // The session text uses plain \n line ends. RecordLimit=0 and ReplaceExistFile=-1 are fixed,
    // and extra lines are appended after them.
    return File(table + ".uld", "[Unload]\nConvertType=TableToExcel\nSourceTable=" + table + "\nDestFile=" + out +
                                    "\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\nReplaceExistFile=-1\n" + extra);
  }
  // Runs the session through the executor with a log outputer; true when no
  // exception escaped.
  bool Run(qv::TConvertSession& session, qv::TConvertSessionExecutor& executor) {
    outputer.LogFile = log;
    executor.SetSession(&session);
    executor.SetOutputer(&outputer);
    executor.SetCommandLine(true);
    // Execute reports only whether an exception escaped. Failed items still return true and show
    // up in FailedItems and the log.
    return executor.Execute();
  }
  int DebugLines(const std::string& text) const {
    int n = 0;
    // Adds one for each captured line containing text, so a message logged twice counts 2.
    for (const auto& l : memory.Lines()) n += l.find(text) != std::string::npos;
    return n;
  }
  // Eight rows, the ones at 2, 3, 5, 6 and 7 holding values the refusing writer rejects.
  void WriteMixed() {
    WriteDBase3(dir.File("mixed.dbf"), {{"ID", 'N', 3, 0}, {"VAL", 'C', 8, 0}},
                {{"1", "ok1"}, {"2", "bad2"}, {"3", "bad3"}, {"4", "ok4"}, {"5", "bad5"}, {"6", "bad6"},
                 {"7", "bad7"}, {"8", "ok8"}});
  }
  // Converts mixed.dbf through the refusing writer with the given error limit.
  std::unique_ptr<qv::TGridDataConverter> ConvertMixed(int errorsToAllow, std::string& badFile) {
    auto session = Load(TableSession("mixed", dir.File("mixed.xlsx"), "ErrorsToAllow=" + std::to_string(errorsToAllow) + "\n"));
    // ConfigOne(0) fills Item first. Its DestOptions is then pointed at a destination built on the
    // refusing export, so the converter writes through TRefusingWriter.
    session->ConfigOne(0);
    qv::TFileDestOptions dest("Excel", std::make_unique<TRefusingExport>());
    dest.DestFile->DestFile = dir.File("mixed.xlsx");
    session->Item->DestOptions = &dest;
    auto converter = std::make_unique<qv::TGridDataConverter>();
    converter->Convert(session->Item.get());
    // The bad file name is read while the session still exists. The converter is returned so the
    // caller can read its Status.
    badFile = session->Item->BadFileCreator->FileName;
    return converter;
  }

  std::string log;
  qv::TMemoryLogAppender memory;
  qv::TLogConvertOutputer outputer;
};

TEST_F(Executor, EmptyTableWritesTheHeaderAndSucceeds) {
  // Two columns and no rows.
  WriteDBase3(dir.File("empty.dbf"), {{"A", 'C', 4, 0}, {"B", 'N', 5, 1}}, {});
  auto session = Load(TableSession("empty", dir.File("empty.xlsx")));
  qv::TConvertSessionExecutor executor;
  EXPECT_TRUE(Run(*session, executor));
  EXPECT_EQ(executor.SucceededItems.size(), 1u);
  EXPECT_EQ(Rows(dir.File("empty.xlsx")), (std::vector<std::vector<std::string>>{{"A", "B"}}));
  const std::string text = ReadAll(log);
  // The log shows 0 records for the item and a grand total of 0.
  EXPECT_NE(text.find("] 0 records    Elapsed: 00:00:0"), std::string::npos) << text;
  EXPECT_NE(text.find("] Total Convert Records: 0\r\n"), std::string::npos) << text;
}

TEST_F(Executor, ErrorLimitStopsAtTheFirstErrorBeyondIt) {
  WriteMixed();
  std::string badFile;
  // With a limit of 2, bad2 and bad3 are errors 1 and 2, and ok4 is written. bad5 is error 3,
  // which exceeds the limit and stops the run, so bad6 to ok8 are never read.
  auto converter = ConvertMixed(2, badFile);
  EXPECT_EQ(converter->Status->Errors, 3);
  EXPECT_EQ(converter->Status->Message, "Maxinum error count (2) exceeded. ");
  // Rows 1 and 4 were written before the stop at row 5.
  EXPECT_EQ(Rows(dir.File("mixed.xlsx")),
            (std::vector<std::vector<std::string>>{{"ID", "VAL"}, {"1", "ok1"}, {"4", "ok4"}}));
  // The bad file receives the rows rejected up to the stop, bad5 included, and nothing after it.
  const std::string bad = ReadAll(badFile);
  EXPECT_NE(bad.find("bad2"), std::string::npos);
  EXPECT_NE(bad.find("bad5"), std::string::npos);
  EXPECT_EQ(bad.find("bad6"), std::string::npos);
}

TEST_F(Executor, BadFileHoldsExactlyTheRejectedRowsAndACleanRunRemovesIt) {
  WriteMixed();
  std::string badFile;
  // A limit of 0 means no limit: all five refusals are counted, the run reaches the end and no
  // stop message is set.
  auto converter = ConvertMixed(0, badFile);
  EXPECT_EQ(converter->Status->Errors, 5);
  EXPECT_TRUE(converter->Status->Message.empty());
  EXPECT_EQ(converter->Status->LastError.rfind("On record index ", 0), 0u) << converter->Status->LastError;
  EXPECT_NE(converter->Status->LastError.find("Please see the Bad File: " + badFile + "."), std::string::npos);
  EXPECT_EQ(Rows(dir.File("mixed.xlsx")),
            (std::vector<std::vector<std::string>>{{"ID", "VAL"}, {"1", "ok1"}, {"4", "ok4"}, {"8", "ok8"}}));
  std::string bad = ReadAll(badFile);
  // The bad file may start with a three-byte prefix, which is dropped so the comparison sees only
  // the rows.
  if (bad.rfind("\xEF\xBB\xBF", 0) == 0) bad = bad.substr(3);
  // Each rejected row is written in source order with every field quoted, fields comma-separated
  // and lines ending in CRLF.
  EXPECT_EQ(bad, "\"2\",\"bad2\"\r\n\"3\",\"bad3\"\r\n\"5\",\"bad5\"\r\n\"6\",\"bad6\"\r\n\"7\",\"bad7\"\r\n");

  // The same table without refusals: no bad file is left behind.
  auto session = Load(TableSession("mixed", dir.File("mixed.xlsx")));
  qv::TConvertSessionExecutor executor;
  EXPECT_TRUE(Run(*session, executor));
  EXPECT_EQ(executor.SucceededItems.size(), 1u);
  // A run without errors removes the bad file left by the earlier run.
  EXPECT_FALSE(fs::exists(badFile));
  // Nine rows: the header plus all eight records.
  EXPECT_EQ(Rows(dir.File("mixed.xlsx")).size(), 9u);
}

TEST_F(Executor, PartSelectionWritesTheRangeOrRefusesASkipBeyondTheTable) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 100; ++i) rows.push_back({std::to_string(i)});
  WriteDBase3(dir.File("hundred.dbf"), {{"N", 'N', 4, 0}}, rows);
  struct Case { int skip, load; std::vector<std::string> expected; bool fails; };
  // Skip 10 with load 5 gives rows 11 to 15. Skip 98 asks for 5, but the table ends at 100, so
  // only 99 and 100 come out. Skip 100 is not below the 100 rows, so the item fails before any
  // file is made.
  const Case cases[] = {
      {10, 5, {"N", "11", "12", "13", "14", "15"}, false},
      {98, 5, {"N", "99", "100"}, false},
      {100, 5, {}, true},
  };
  for (const auto& c : cases) {
    const std::string out = dir.File("part_" + std::to_string(c.skip) + ".xlsx");
    auto session = Load(TableSession("hundred", out,
                                     "LoadRowsType=Part\nSkipRows=" + std::to_string(c.skip) +
                                         "\nLoadRows=" + std::to_string(c.load) + "\n"));
    qv::TConvertSessionExecutor executor;
    EXPECT_TRUE(Run(*session, executor));
    if (c.fails) {
      EXPECT_EQ(executor.FailedItems.size(), 1u);
      EXPECT_FALSE(fs::exists(out));
      EXPECT_NE(ReadAll(log).find("Error: Skip rows (100) >= Total rows (100)"), std::string::npos);
      continue;
    }
    std::vector<std::string> got;
    for (const auto& r : Rows(out)) got.push_back(r[0]);
    EXPECT_EQ(got, c.expected) << c.skip;
  }
}

TEST_F(Executor, ThreeTablesWithTheSecondFailingReportTheTotals) {
  // A four-byte file the converter cannot read, so the second of the three tables fails.
  qvtest::WriteAll(dir.File("broken.dbf"), std::string("\x03\x7e\x01\x01", 4));
  const std::string folder = dir.File("each");
  auto session = Load(File("three.ula", "[Unload]\nConvertType=TableSetToExcelSet\nSelectedItems=customers,broken,orders\n"
                                        "DestFolder=" + folder + "\nFileType=Xlsx (Excel 2007)\nStoreType=1 Table 1 File\n"));
  qv::TConvertSessionExecutor executor;
  EXPECT_TRUE(Run(*session, executor));
  EXPECT_TRUE(fs::exists(folder + "/customers.xlsx"));
  EXPECT_TRUE(fs::exists(folder + "/orders.xlsx"));
  EXPECT_FALSE(fs::exists(folder + "/broken.xlsx"));
  const std::string text = ReadAll(log);
  std::vector<std::string> lines;
  // Collects the text after each "] " up to its CRLF. The closing totals are the last six such
  // lines.
  for (std::size_t at = 0; (at = text.find("] ", at)) != std::string::npos;) {
    const auto end = text.find("\r\n", at);
    lines.push_back(text.substr(at + 2, end - at - 2));
    at = end;
  }
  ASSERT_GE(lines.size(), 6u);
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail[0], "Total 3 tables");
  EXPECT_EQ(tail[1], "Converted 3 tables");
  EXPECT_EQ(tail[2], "Succeeded 2 tables");
  EXPECT_EQ(tail[3], "Failed (partly) 1 tables");
  EXPECT_EQ(tail[4], "Failed (partly) tables:");
  EXPECT_NE(tail[5].find("broken"), std::string::npos) << tail[5];
  EXPECT_NE(text.find("Convert Failed"), std::string::npos);
}

TEST_F(Executor, SimilarTablesShareOneWriterOpenedAndSavedOnce) {
  WriteDBase3(dir.File("part1.dbf"), {{"K", 'C', 3, 0}}, {{"a1"}, {"a2"}});
  WriteDBase3(dir.File("part2.dbf"), {{"K", 'C', 3, 0}}, {{"b1"}});
  WriteDBase3(dir.File("part3.dbf"), {{"K", 'C', 3, 0}}, {{"c1"}, {"c2"}});
  const std::string out = dir.File("all.xls");
  // TableSetToExcel sends all three tables to one workbook through a single writer.
  auto session = Load(File("parts.uls", "[Unload]\nConvertType=TableSetToExcel\nSelectedItems=part1,part2,part3\nDestFile=" +
                                            out + "\nSheetName=All\nSaveType=Replace\nRecordLimit=65536\n"));
  qv::TConvertSessionExecutor executor;
  EXPECT_TRUE(Run(*session, executor));
  // BeforeWork and AfterWork each appear once in the debug log, not once per table.
  EXPECT_EQ(DebugLines("TGridDataConverter.StartConvert DataWriter.BeforeWork"), 1);
  EXPECT_EQ(DebugLines("TGridDataConverter.EndConvert DataWriter.AfterWork"), 1);
  // One header row, then the five rows of the three tables in their order.
  EXPECT_EQ(Rows(out), (std::vector<std::vector<std::string>>{{"K"}, {"a1"}, {"a2"}, {"b1"}, {"c1"}, {"c2"}}));
  EXPECT_NE(ReadAll(log).find("Total Convert Records: 5\r\n"), std::string::npos);
}

}  // namespace
