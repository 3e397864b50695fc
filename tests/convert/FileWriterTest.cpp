// File names with date placeholders, the flat file's encodings and ".bak"
// handling, and delimited text.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "convert/FileWriter.h"
#include "convert/TxtWriter.h"
#include "platform/CodePage.h"

using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

// Each case pairs a raw name with the name expected after placeholders are filled from the fixed
// parts set above. Tokens sit between hashes and match in any letter case. "mm" is the month and
// "mi" the minute, so "#mm##mi#" gives 05 then 08, which is "0508". A repeated token expands each
// time it appears. Text such as "#b#" or a bare "yyyy" without enclosing hashes is left as
// written.
TEST(FileWriterName, DatePlaceholdersAreExpanded) {
  qv::TDateTimeParts may4;
  may4.Year = 2020;
  may4.Month = 5;
  may4.Day = 4;
  may4.Hour = 7;
  may4.Minute = 8;
  may4.Second = 9;
  struct Case { const char* raw; const char* expanded; };
  const Case cases[] = {
      {"#yyyy##mm##dd#.xlsx", "20200504.xlsx"},
      {"/out/#YYYY#-#Mm#-#dD#/book.xls", "/out/2020-05-04/book.xls"},
      {"log_#hh##mi##ss#.csv", "log_070809.csv"},
      {"#mm##mi#", "0508"},
      {"a#b#yyyy.xlsx", "a#b#yyyy.xlsx"},
      {"plain.xlsx", "plain.xlsx"},
      {"#yyyy##yyyy#", "20202020"},
  };
  for (const auto& c : cases) {
    qv::TFileWriter w;
    w.SetFileName(c.raw, may4);
    // RawFileName keeps the text exactly as given, so it can be expanded again later.
    EXPECT_EQ(w.RawFileName, c.raw);
    EXPECT_EQ(w.FileName, c.expanded);
  }
}

// The overload without parts reads the local clock, and the expected name is built from the
// `before` reading. A day change between the two readings would make them disagree, so that
// attempt is skipped and retried, up to three times.
TEST(FileWriterName, SettingANameUsesTheLocalClock) {
  qv::TFileWriter w;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const qv::TDateTimeParts before = qv::LocalNowParts();
    w.SetFileName("#yyyy##mm##dd#.xlsx");
    if (qv::LocalNowParts().Day != before.Day) continue;  // crossed midnight
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d%02d%02d.xlsx", before.Year, before.Month, before.Day);
    EXPECT_EQ(w.FileName, expected);
    EXPECT_EQ(w.RawFileName, "#yyyy##mm##dd#.xlsx");
    return;
  }
}

// The input is plain "A" followed by a two-byte UTF-8 sequence. The UTF-8 cases keep those bytes,
// with or without the EF BB BF mark. The Unicode cases write FF FE or FE FF and then one 16-bit
// unit per character in that byte order. The ANSI case writes one byte per character under code
// page 1252.
TEST(FlatFileWriter, EncodingsGiveTheirMarkAndCodeUnits) {
  TempDir dir;
  // The ANSI code page is a process-wide setting, so it is saved here and restored after the loop
  // so that other tests are not affected.
  const int savedAnsi = qv::SystemAnsiCodePage();
  qv::SetSystemAnsiCodePage(1252);
  struct Case { const char* encoding; std::string bytes; };
  const Case cases[] = {
      {"UTF-8 + BOM", std::string("\xEF\xBB\xBF" "A\xC3\xA9", 6)},
      {"UTF-8", std::string("A\xC3\xA9", 3)},
      {"Unicode", std::string("\xFF\xFE" "A\0\xE9\0", 6)},
      {"Unicode Big Endian", std::string("\xFE\xFF\0A\0\xE9", 6)},
      {"ANSI", std::string("A\xE9", 2)},
  };
  for (const auto& c : cases) {
    qv::TFlatFileWriter w;
    w.Encoding = c.encoding;
    w.SetFileName(dir.File(std::string(c.encoding) + ".txt"));
    // BeforeWork opens the file and AfterWork closes it; the bytes are only read back after the
    // close.
    w.BeforeWork();
    w.WriteText("A\xC3\xA9");
    w.AfterWork();
    EXPECT_EQ(ReadAll(w.FileName), c.bytes) << c.encoding;
  }
  qv::SetSystemAnsiCodePage(savedAnsi);
}

// The first run must create the missing folders "a/b". On the second BeforeWork the existing
// output becomes the ".bak". That replaces the stale "older" backup, so the ".bak" ends up holding
// "first".
TEST(FlatFileWriter, CreatesFoldersAndKeepsTheOldFileAsBak) {
  TempDir dir;
  const std::string name = dir.File("a/b/out.csv");
  qv::TFlatFileWriter w;
  w.Encoding = "UTF-8";
  w.SetFileName(name);
  w.BeforeWork();
  w.WriteText("first");
  w.AfterWork();
  EXPECT_EQ(ReadAll(name), "first");
  WriteAll(name + ".bak", "older");
  w.BeforeWork();
  w.WriteText("second");
  w.AfterWork();
  EXPECT_EQ(ReadAll(name), "second");
  EXPECT_EQ(ReadAll(name + ".bak"), "first");
}

TEST(FlatFileWriter, FailuresAreReported) {
  TempDir dir;
  WriteAll(dir.File("plainfile"), "x");
  qv::TFlatFileWriter w;
  w.Encoding = "UTF-8";
  // Writing before BeforeWork has opened a file throws rather than being ignored.
  EXPECT_THROW(w.WriteText("not open"), qv::Exception);
  // A path component that is a regular file makes the folder creation or open fail. BeforeWork
  // then throws and leaves no file open.
  w.SetFileName(dir.File("plainfile/inside.csv"));  // a file where a folder should be
  EXPECT_THROW(w.BeforeWork(), qv::Exception);
  EXPECT_FALSE(w.IsFileOpen());
}

// Every field, header names included, is wrapped in quotes, and an embedded quote is doubled.
// Records end with CRLF. When line breaks are replaced, CRLF and a lone CR each become one space
// and a lone LF is dropped, as "line1 line2line3 x" shows. Empty values are written as "".
TEST(TxtWriter, HeaderQuotingAndLineBreaks) {
  TempDir dir;
  qv::TTxtWriter w;
  w.Encoding = "UTF-8";
  w.WriteHeader = true;
  w.FieldNames = {"ID", "Say \"hi\"", "Note"};
  w.SetFileName(dir.File("t.csv"));
  w.BeforeWork();
  w.NewRecord();
  w.SetValue(0, "1");
  w.SetValue(1, "he said \"no\"");
  w.SetValue(2, "line1\r\nline2\nline3\rx");
  w.Write();
  w.NewRecord();
  w.SetValue(0, "");
  w.SetValue(1, "a,b");
  w.SetValue(2, "");
  w.Write();
  w.AfterWork();
  EXPECT_EQ(ReadAll(w.FileName),
            "\"ID\",\"Say \"\"hi\"\"\",\"Note\"\r\n"
            "\"1\",\"he said \"\"no\"\"\",\"line1 line2line3 x\"\r\n"
            "\"\",\"a,b\",\"\"\r\n");
}

// When QuoteAll is off, only the ftFloat source column is written bare; the string and memo
// columns stay quoted. In the third case breaks are kept inside the quotes and a trailing ';'
// precedes CRLF. The quote char there is ', so the double quote in x"y is not doubled.
TEST(TxtWriter, NumericSourceColumnsBareWhenNotQuotingAll) {
  TempDir dir;
  struct Case { bool quoteAll; bool replaceBreaks; bool trailing; char quote; const char* delimiter; const char* line; };
  const Case cases[] = {
      {true, true, false, '"', ",", "\"12.5\",\"x\"\"y\",\"a b\"\r\n"},
      {false, true, false, '"', ",", "12.5,\"x\"\"y\",\"a b\"\r\n"},
      {false, false, true, '\'', ";", "12.5;'x\"y';'a\r\nb';\r\n"},
      {true, true, false, '\'', "\t", "'12.5'\t'x\"y'\t'a b'\r\n"},
  };
  // n names each output file and tags failure messages. It is incremented before the check, so the
  // message shows the case number counting from 1.
  int n = 0;
  for (const auto& c : cases) {
    qv::TTxtWriter w;
    w.Encoding = "UTF-8";
    w.QuoteAll = c.quoteAll;
    w.ReplaceLineBreaks = c.replaceBreaks;
    w.TrailingDelimiter = c.trailing;
    w.QuoteChar = c.quote;
    w.Delimiter = c.delimiter;
    w.FieldNames = {"AMOUNT", "TEXT", "MEMO"};
    w.SourceFieldNames = {"AMOUNT", "TEXT", "MEMO"};
    w.SourceFieldTypes = {{"AMOUNT", qv::TFieldType::ftFloat},
                          {"TEXT", qv::TFieldType::ftString},
                          {"MEMO", qv::TFieldType::ftMemo}};
    w.SetFileName(dir.File("n" + std::to_string(n++) + ".csv"));
    w.BeforeWork();
    w.NewRecord();
    w.SetValue(0, "12.5");
    w.SetValue(1, "x\"y");
    w.SetValue(2, "a\r\nb");
    w.Write();
    w.AfterWork();
    EXPECT_EQ(ReadAll(w.FileName), c.line) << n;
  }
}
