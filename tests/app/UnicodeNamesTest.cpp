// Names in any script, as users give them: a table, folder, destination and
// log file holding Latin, Cyrillic and CJK characters. The log and shell
// scripts are UTF-8, so every path in them is the real one; a Windows batch
// file keeps its ANSI code page and refuses a character that page lacks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "../support/Files.h"
#include "../dbaccess/DbfFixture.h"
#include "../support/ErrorOf.h"
#include "app/BatchFile.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "platform/CodePage.h"
#include "platform/Params.h"
#include "platform/TextUtil.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

// Runs a shell command; its exit code.
int Shell(const std::string& command) {
  const int st = std::system(command.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The first sheet's A1 and A2 as openpyxl reads them, or what went wrong.
std::string FirstCells(const std::string& workbook, const TempDir& dir) {
  const std::string out = dir.File("cells.txt");
  const std::string cmd = "/usr/bin/python3 -c 'import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1]).active; "
                          "print(ws[\"A1\"].value, ws[\"B2\"].value)' '" + workbook + "' > '" + out + "' 2>&1";
  Shell(cmd);
  return ReadAll(out);
}

struct UnicodeNames : ::testing::Test {
  void SetUp() override {
    folder = dir.File("Dätä Данные 数据");
    outFolder = dir.File("Ausgabe Вывод 出力");
    fs::create_directories(folder);
    fs::create_directories(outFolder);
    qvtest::WriteDBase3(folder + "/Ünï таблица 表.dbf", {{"ID", 'N', 3, 0}, {"NAME", 'C', 8, 0}},
                        {{"1", "Ann"}, {"2", "Bob"}});
    session = dir.File("Sitzung сессия 会话.uld");
    dest = outFolder + "/Ünï вывод 出.xlsx";
    WriteAll(session, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                      "SourceTable=Ünï таблица 表\r\nDestFile=" + dest + "\r\nSaveType=Replace\r\n"
                      "ReplaceExistFile=-1\r\n\r\n[SourceDB]\r\nDBType=DBF\r\nDatabase=" + folder +
                      "\r\nDBFFormat=dfAuto\r\n");
    qv::SetProcessArguments(std::string(QUORVANE_BINARY_DIR) + "/quorvane", {});
  }
  void TearDown() override { qv::SetProcessArguments("", {}); }

  TempDir dir;
  std::string folder, outFolder, session, dest;
};

TEST_F(UnicodeNames, CommandLineLogAndShellScriptKeepEveryName) {
  const std::string log = dir.File("Protokoll журнал 日志.log");
  ASSERT_EQ(Shell("'" + std::string(QUORVANE_BINARY_DIR) + "/quorvane' 'session=" + session + "' 'logfile=" + log +
                  "' > /dev/null 2>&1"),
            0);
  const std::string text = ReadAll(log);
  EXPECT_TRUE(qv::IsValidUtf8(text)) << text;
  // The folder is in the session file; the log names the rest, each exactly.
  for (const std::string& line : {"] [info]\t" + session + "\r\n", std::string("] From Table: Ünï таблица 表\r\n"),
                                  "] To File: " + dest + "\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
  EXPECT_EQ(FirstCells(dest, dir), "ID Ann\n");

  // The script a scheduled task would run writes the workbook again.
  fs::remove(dest);
  qv::TBatchOptions options;
  options.SessionFile = session;
  options.LogFile = dir.File("Lauf запуск 运行.log");
  options.BatchFile = dir.File("Lauf запуск 运行.sh");
  options.CreateBatchFile();
  const std::string script = ReadAll(options.BatchFile);
  EXPECT_TRUE(qv::IsValidUtf8(script));
  EXPECT_NE(script.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark before the shell's first line";
  EXPECT_EQ(Shell("sh '" + options.BatchFile + "' > /dev/null 2>&1"), 0);
  EXPECT_EQ(FirstCells(dest, dir), "ID Ann\n");
  EXPECT_NE(ReadAll(options.LogFile).find(dest), std::string::npos) << ReadAll(options.LogFile);
}

TEST_F(UnicodeNames, WindowsBatchFileIsInTheAnsiCodePageOrNotWrittenAtAll) {
  const int saved = qv::SystemAnsiCodePage();
  qv::SetSystemAnsiCodePage(1252);
  qv::TDBFDBLogonOption logon;
  logon.Database = folder;
  logon.DBFFormat = "dfAuto";

  qv::TLogonBatchOptions latin;
  latin.SourceLogon = &logon;
  latin.SessionFile = dir.File("Bericht ä.uld");
  WriteAll(latin.SessionFile, "[Unload]\r\nConvertType=TableToExcel\r\n");
  latin.LogFile = dir.File("Bericht ä.log");
  latin.BatchFile = dir.File("Bericht ä.bat");
  latin.CreateBatchFile();
  const std::string bat = ReadAll(latin.BatchFile);
  EXPECT_NE(bat.find("session=\"" + qv::Utf8ToCodePage(latin.SessionFile, 1252) + "\""), std::string::npos) << bat;
  EXPECT_NE(bat.find("Bericht \xE4.log\"\r\n"), std::string::npos) << bat;
  EXPECT_EQ(bat.find("\xC3\xA4"), std::string::npos) << "no UTF-8 in a Windows batch file";

  // "出" has no place in code page 1252: nothing is written, not even the logon.
  qv::TLogonBatchOptions cjk;
  cjk.SourceLogon = &logon;
  cjk.SessionFile = dir.File("Bericht 出.uld");
  const std::string sessionText = "[Unload]\r\nConvertType=TableToExcel\r\n";
  WriteAll(cjk.SessionFile, sessionText);
  cjk.LogFile = dir.File("Bericht.log");
  cjk.BatchFile = dir.File("Bericht.cmd");
  EXPECT_EQ(qvtest::ErrorOf([&] { cjk.CreateBatchFile(); }), "Cannot create the batch file \"" + cjk.BatchFile +
                       "\": the character \"出\" cannot be written in code page 1252");
  EXPECT_FALSE(fs::exists(cjk.BatchFile));
  EXPECT_EQ(ReadAll(cjk.SessionFile), sessionText);
  qv::SetSystemAnsiCodePage(saved);
}

}  // namespace
