// The value forms of the session file, through a real INI file on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "session/DataConvertModel.h"

using namespace qv;

namespace {

// Each value form is written inside an inner block, so the writer's lifetime ends before the file
// is read raw. The test expects the file to be complete on disk by then, and expects every reader
// to give back exactly what was written.
TEST(ModelForms, RoundTripEveryForm) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  {
    TModelFile w(f);
    w.WriteText("Unload", "Text", "a b=c");
    w.WriteInteger("Unload", "Int", -42);
    w.WriteFlag("Unload", "FlagOn", true);
    w.WriteFlag("Unload", "FlagOff", false);
    w.WriteIntTextFlag("Unload", "IntFlagOn", true);
    w.WriteIntTextFlag("Unload", "IntFlagOff", false);
    w.WriteList("Unload", "List", {"2", "1", "x y"});
    w.WriteMultiLine("Unload", "Sql", "select *\r\nfrom t\r\nwhere a=1");
  }
  const std::string raw = qvtest::ReadAll(f);
  // Plain flags are stored as 1 and 0, while the int-text flag form stores -1 for true and 0 for
  // false.
  EXPECT_NE(raw.find("FlagOn=1\r\n"), std::string::npos);
  EXPECT_NE(raw.find("FlagOff=0\r\n"), std::string::npos);
  EXPECT_NE(raw.find("IntFlagOn=-1\r\n"), std::string::npos);
  EXPECT_NE(raw.find("IntFlagOff=0\r\n"), std::string::npos);
  // A list is joined with "|" in the given order, not sorted, and a space inside an item stays as
  // it is.
  EXPECT_NE(raw.find("List=2|1|x y\r\n"), std::string::npos);
  // The line breaks of a multi-line value are stored as the {<br>} marker, so the whole value
  // stays on one INI line.
  EXPECT_NE(raw.find("Sql=select *{<br>}from t{<br>}where a=1\r\n"), std::string::npos);

  TModelFile r(f);
  // Section and key are read as "unload"/"text" after being written as "Unload"/"Text", so lookups
  // are expected to ignore case. A value holding a space and an "=" comes back whole.
  EXPECT_EQ(r.ReadText("unload", "text"), "a b=c");
  // The default 7 must not win, since the key exists and holds -42.
  EXPECT_EQ(r.ReadInteger("Unload", "Int", 7), -42);
  EXPECT_TRUE(r.ReadFlag("Unload", "FlagOn", false));
  EXPECT_FALSE(r.ReadFlag("Unload", "FlagOff", true));
  EXPECT_TRUE(r.ReadIntTextFlag("Unload", "IntFlagOn", false));
  EXPECT_FALSE(r.ReadIntTextFlag("Unload", "IntFlagOff", true));
  EXPECT_EQ(r.ReadList("Unload", "List"), (std::vector<std::string>{"2", "1", "x y"}));
  EXPECT_EQ(r.ReadMultiLine("Unload", "Sql"), "select *\r\nfrom t\r\nwhere a=1");
}

// These reading rules are checked on hand-written text, so they do not depend on what the writers
// produce.
TEST(ModelForms, ReadingRulesAndDefaults) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.ini");
  qvtest::WriteAll(f,
                   "[Unload]\r\nNotNum=12x\r\nFlag5=5\r\nFlagWord=yes\r\nIntFlag1=1\r\nIntFlagTrue=True\r\n"
                   "List=  |a||b|  \r\nEmptyList=   \r\n");
  TModelFile r(f);
  EXPECT_EQ(r.ReadText("Unload", "Missing"), "");
  EXPECT_EQ(r.ReadText("Unload", "Missing", "dflt"), "dflt");
  EXPECT_EQ(r.ReadInteger("Unload", "Missing", 50), 50);
  // "12x" is not a whole number, so the default 50 is returned rather than the leading 12.
  EXPECT_EQ(r.ReadInteger("Unload", "NotNum", 50), 50);
  EXPECT_TRUE(r.ReadFlag("Unload", "Flag5", false));       // any non-zero number
  EXPECT_FALSE(r.ReadFlag("Unload", "FlagWord", false));   // not a number: default
  EXPECT_TRUE(r.ReadFlag("Unload", "Missing", true));
  EXPECT_TRUE(r.ReadIntTextFlag("Unload", "IntFlag1", false));
  // The int-text flag reader accepts both the number 1 and the word "True" as true.
  EXPECT_TRUE(r.ReadIntTextFlag("Unload", "IntFlagTrue", false));
  EXPECT_FALSE(r.ReadIntTextFlag("Unload", "Missing", false));
  // The whole value is trimmed, then split at every "|": inner empties stay.
  EXPECT_EQ(r.ReadList("Unload", "List"), (std::vector<std::string>{"", "a", "", "b", ""}));
  // A value of only spaces trims to nothing and gives an empty list, not a list of one empty item.
  // Compare "  |a||b|  ", which trims to "|a||b|" and splits into five items.
  EXPECT_TRUE(r.ReadList("Unload", "EmptyList").empty());
  EXPECT_TRUE(r.ReadList("Unload", "Missing").empty());
}

// A bare \n and a bare \r are both expected to be stored as {<br>} and read back as \r\n.
// Otherwise a raw break would end the value early and corrupt the following key "After".
TEST(ModelForms, BareLineEndsCannotBreakTheFile) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.ini");
  {
    TModelFile w(f);
    w.WriteMultiLine("Unload", "Sql", "select *\nfrom t\rwhere x");
    w.WriteText("Unload", "After", "kept");
  }
  TModelFile r(f);
  EXPECT_EQ(r.ReadMultiLine("Unload", "Sql"), "select *\r\nfrom t\r\nwhere x");
  EXPECT_EQ(r.ReadText("Unload", "After"), "kept");
  // RawText returns the whole file: one section line and two keys, each ending in \r\n.
  EXPECT_EQ(r.RawText(), "[Unload]\r\nSql=select *{<br>}from t{<br>}where x\r\nAfter=kept\r\n");
}

// Writing one key rewrites the file without losing the other section or the other key in the same
// section.
TEST(ModelForms, WritingKeepsOtherKeysAndSections) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  qvtest::WriteAll(f, "[SourceDB]\r\nDatabase=/data\r\n\r\n[Unload]\r\nOther=1\r\nSheetName=Old\r\n");
  {
    TModelFile w(f);
    w.WriteText("Unload", "SheetName", "New");
  }
  TModelFile r(f);
  EXPECT_EQ(r.ReadText("SourceDB", "Database"), "/data");
  EXPECT_EQ(r.ReadText("Unload", "Other"), "1");
  EXPECT_EQ(r.ReadText("Unload", "SheetName"), "New");
}

TEST(ModelForms, LongValuesAreReadWhole) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.ini");
  const std::string longValue(100000, 'q');
  // Each temporary TModelFile is destroyed at the end of its full expression, so the write is
  // finished before the next line opens the file to read.
  TModelFile(f).WriteText("Unload", "Sql", longValue);
  EXPECT_EQ(TModelFile(f).ReadText("Unload", "Sql"), longValue);
}

// The process working directory is changed so that "rel.ini" resolves inside the temporary folder.
TEST(ModelForms, RelativeFileNameIsMadeAbsolute) {
  qvtest::TempDir dir;
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  std::string name;
  {
    TModelFile w("rel.ini");
    w.WriteText("Unload", "A", "1");
    // The name is taken while the working directory is still the temporary folder. It must be
    // absolute so it keeps pointing there once the directory is changed back.
    name = w.FileName();
  }
  // The old directory is restored before the checks, so later tests in the same process resolve
  // relative paths as before.
  std::filesystem::current_path(old);
  EXPECT_TRUE(std::filesystem::path(name).is_absolute());
  // Reading through the absolute path under dir proves that the relative name was resolved when
  // the object was constructed.
  EXPECT_EQ(TModelFile(dir.File("rel.ini")).ReadText("Unload", "A"), "1");
}

TEST(ModelForms, BaseContract) {
  TDataConvertModel a, b;
  std::string text;
  // Describe fills text with the base name followed by "class" and the class name.
  a.Describe(text);
  EXPECT_EQ(text, "DataConvertModel class TDataConvertModel");
  // Two default-built base models are expected to compare equal.
  EXPECT_TRUE(a.SameAs(b));
}

}  // namespace
