// The conversion type: kinds, shapes, copies and reading the type from a file.
#include <gtest/gtest.h>

#include "../support/Files.h"
#include "session/ConvertTypeOptions.h"

using namespace qv;

namespace {

// One kind with the source and destination types it splits into and which of the three shapes it
// must report.
struct KindCase {
  const char* kind;
  const char* source;
  const char* dest;
  bool oneToOne, nToOne, nToN;
};

// A set on the source side alone makes N to 1, sets on both sides N to N, no set 1 to 1.
TEST(ConvertTypeOptions, KindsGiveTheirHalvesAndShape) {
  const KindCase cases[] = {
      {"TableToExcel", "Table", "Excel", true, false, false},
      {"QueryToExcel", "Query", "Excel", true, false, false},
      {"TableSetToExcel", "TableSet", "Excel", false, true, false},
      {"TableSetToExcelSet", "TableSet", "ExcelSet", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TConvertTypeOptions t(c.kind);
    EXPECT_EQ(t.ConvertType, c.kind);
    EXPECT_EQ(t.SourceType, c.source);
    EXPECT_EQ(t.DestType, c.dest);
    EXPECT_EQ(t.SourceStoreType, "");
    EXPECT_EQ(t.Is1To1(), c.oneToOne);
    EXPECT_EQ(t.IsNTo1(), c.nToOne);
    EXPECT_EQ(t.IsNToN(), c.nToN);
  }
}

TEST(ConvertTypeOptions, TextsAndWords) {
  TConvertTypeOptions t("TableSetToExcel");
  EXPECT_EQ(t.ToText(), "ConvertType: TableSetToExcel, SourceType: TableSet, DestType: Excel, SourceStoreType: ");
  // BaseType drops a trailing Set; PluralWord names a set's items and falls back to files for a
  // single type.
  EXPECT_EQ(TConvertTypeOptions::BaseType("TableSet"), "Table");
  EXPECT_EQ(TConvertTypeOptions::BaseType("ExcelSet"), "Excel");
  EXPECT_EQ(TConvertTypeOptions::BaseType("Table"), "Table");
  EXPECT_EQ(TConvertTypeOptions::PluralWord("TableSet"), "tables");
  EXPECT_EQ(TConvertTypeOptions::PluralWord("MongoCollectionSet"), "collections");
  EXPECT_EQ(TConvertTypeOptions::PluralWord("Table"), "files");
}

TEST(ConvertTypeOptions, CopyFillsEmptyHalves) {
  TConvertTypeOptions src;
  src.ConvertType = "TableSetToExcelSet";
  src.SourceStoreType = "x";
  // The copy derives the missing SourceType and DestType from ConvertType while src keeps them
  // empty, so they differ until src is filled in.
  TConvertTypeOptions copy(src);
  EXPECT_EQ(copy.SourceType, "TableSet");
  EXPECT_EQ(copy.DestType, "ExcelSet");
  EXPECT_EQ(copy.SourceStoreType, "x");
  EXPECT_FALSE(copy.SameAs(src));  // the halves now differ
  src.SourceType = "TableSet";
  src.DestType = "ExcelSet";
  EXPECT_TRUE(copy.SameAs(src));
  src.DestType = "excelset";  // case-sensitive
  EXPECT_FALSE(copy.SameAs(src));
}

TEST(ConvertTypeOptions, SaveLoadRoundTrip) {
  qvtest::TempDir dir;
  const std::string f = dir.File("a.uls");
  TConvertTypeOptions t("TableSetToExcel");
  t.SaveToFile(f, "Unload");
  // Every type key is written, the empty SourceStoreType too, with CRLF line ends.
  EXPECT_EQ(qvtest::ReadAll(f),
            "[Unload]\r\nConvertType=TableSetToExcel\r\nSourceType=TableSet\r\nDestType=Excel\r\nSourceStoreType=\r\n");
  TConvertTypeOptions back;
  back.LoadFromFile(f, "Unload");
  EXPECT_TRUE(back.SameAs(t));
}

TEST(ConvertTypeOptions, LoadingOnlyTheKindFillsBothTypes) {
  qvtest::TempDir dir;
  const std::string f = dir.File("a.ula");
  qvtest::WriteAll(f, "[Unload]\r\nConvertType=TableSetToExcelSet\r\n");
  TConvertTypeOptions t;
  // ReadFromFile demands SourceType and DestType in the file; LoadFromFile instead fills them from
  // ConvertType.
  EXPECT_FALSE(t.ReadFromFile(f));  // not valid as read: the types are missing
  t.LoadFromFile(f, "Unload");
  EXPECT_EQ(t.SourceType, "TableSet");
  EXPECT_EQ(t.DestType, "ExcelSet");
  EXPECT_TRUE(t.IsNToN());
  // A session made for its kind keeps it when the file holds no type keys.
  qvtest::WriteAll(f, "[Unload]\r\nSheetName=x\r\n");
  TConvertTypeOptions kind("TableToExcel");
  // No type keys in the file leaves the constructed kind and both types as they were.
  kind.LoadFromFile(f, "Unload");
  EXPECT_TRUE(kind.SameAs(TConvertTypeOptions("TableToExcel")));
}

TEST(ConvertTypeOptions, SectionRecognisedFromText) {
  // Section names match regardless of case but come back in fixed spelling.
  EXPECT_EQ(TConvertTypeOptions::SectionOfText("[UNLOAD]\r\nx=1"), "Unload");
  // A Load section is reported though Export comes first in the text.
  EXPECT_EQ(TConvertTypeOptions::SectionOfText("[Export]\r\n[Load]\r\n"), "Load");  // order of the checks wins
  EXPECT_EQ(TConvertTypeOptions::SectionOfText("[Convert]"), "Convert");
  // An unrecognised section gives an empty result.
  EXPECT_EQ(TConvertTypeOptions::SectionOfText("[SourceDB]"), "");
}

TEST(ConvertTypeOptions, ReadFromFile) {
  qvtest::TempDir dir;
  struct Case {
    const char* text;
    bool valid;
    const char* convertType;
  } cases[] = {
      {"[SourceDB]\r\nx=1\r\n[Unload]\r\nConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\n", true,
       "QueryToExcel"},
      {"[Unload]\r\nSourceType=Table\r\n", false, ""},  // no DestType
      {"[Unload]\r\nSheetName=Data\r\n", false, ""},      // an old file without type keys
      {"[Other]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n", false, ""},
  };
  // Numbers the files so each case reads its own.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string f = dir.File("f" + std::to_string(n++) + ".uld");
    qvtest::WriteAll(f, c.text);
    TConvertTypeOptions t;
    // A valid file needs a recognised section holding SourceType and DestType; an [Other] section
    // with the same keys does not count, and sections before the recognised one are passed over.
    // On failure ConvertType stays empty.
    EXPECT_EQ(t.ReadFromFile(f), c.valid);
    EXPECT_EQ(t.ConvertType, c.convertType);
  }
}

}  // namespace
