// Reading ahead runs the DBF engine on a worker thread while the caller uses
// the rows: the worker logs (an early end-of-file mark) and formats numbers
// and dates while the main thread logs and changes its regional settings.
// Also built into the ThreadSanitizer run of the test command.
#include <gtest/gtest.h>

#include <string>

#include "../support/Files.h"
#include "DbfFixture.h"
#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbf/DBFConnProvider.h"
#include "platform/RegionalSettings.h"

namespace {

TEST(ReadAhead, WorkerLogsAndFormatsWithTheSettingsOfTheOpeningThread) {
  qv::RegisterDBFClasses();
  qvtest::TempDir dir;
  const int kRows = 3000;
  std::vector<std::vector<std::string>> records;
  for (int i = 1; i <= kRows; ++i) records.push_back({std::to_string(i), std::to_string(i) + ".50", "20200131"});
  const std::string path = dir.File("many.dbf");
  qvtest::WriteDBase3(path, {{"ID", 'N', 6, 0}, {"AMOUNT", 'N', 9, 2}, {"DAY", 'D', 8, 0}}, records);
  // The header promises five records more than the end-of-file mark leaves.
  std::string bytes = qvtest::ReadAll(path);
  const int promised = kRows + 5;
  for (int i = 0; i < 4; ++i) bytes[std::size_t(4 + i)] = char((promised >> (8 * i)) & 0xFF);
  qvtest::WriteAll(path, bytes);

  qv::TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.DateSeparator = '.';
  comma.ShortDateFormat = "dd/MM/yyyy";
  qv::SetRegionalSettings(comma);
  qv::TMemoryLogAppender log;
  qv::TLog::Global().AddAppender(&log);
  {
    qv::TDAConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = dir.Path().string() + "/";
    conn.SetOption("Direct", "True");
    conn.Connect();
    qv::TDAQuery q(&conn);
    q.SetFetchRows(64);
    q.SetReadAhead(true);
    q.SQL = "select ID, AMOUNT, DAY from many";
    q.Open();
    int n = 0;
    for (; !q.Eof(); q.Next()) {
      ++n;
      ASSERT_EQ(q.Field(0).AsInteger(), n);
      ASSERT_EQ(q.Field(1).AsString(), std::to_string(n) + ",5");
      ASSERT_EQ(q.Field(2).AsString(), "31.01.2020");
      // The main thread goes on logging and may change its own settings; the
      // worker keeps the copy it was given.
      if (n % 100 == 0) {
        qv::TLog::Global().Debug("main thread at row " + std::to_string(n));
        qv::TFormatSettings changed = comma;
        changed.DecimalSeparator = n % 200 ? ',' : ';';
        qv::SetRegionalSettings(changed);
      }
      qv::SetRegionalSettings(comma);
    }
    EXPECT_EQ(n, kRows);
  }
  qv::TLog::Global().RemoveAppender(&log);
  qv::ResetRegionalSettings();
  int marks = 0, mainLines = 0;
  for (const auto& line : log.Lines()) {
    marks += line.find("end-of-file mark at record " + std::to_string(kRows)) != std::string::npos;
    mainLines += line.find("main thread at row") != std::string::npos;
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(mainLines, kRows / 100);
}

}  // namespace
