/*
 * Tests saving and loading whole session files for the four kinds. It checks the keys written to
 * "Unload" and their order, round trips that write the same text again, the recent-file list that
 * each save and load updates, and the backup kept when a file is overwritten. It also covers
 * legacy key names, files typed only by their extension, and the error texts for bad, missing or
 * oversized files. FillCommon and FillFileDest set the values every kind shares and those of a
 * single file destination. The key lists are joined per kind to give the expected order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/ErrorOf.h"
#include "SessionTestSupport.h"
#include "platform/MruList.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"

using namespace qv;
using qvtest::ErrorOf;
using qvtest::ReadAll;
using qvtest::SectionKeys;
using qvtest::SessionFolder;
using Names = std::vector<std::string>;

namespace {

// Values every kind shares: rows, errors, log.
void FillCommon(TConvertSession& s, const std::string& folder) {
  // "Part" makes LoadRows 5 be stored as given; with "All" it would be saved as 0.
  s.RowsSelect->LoadRowsType = "Part";
  s.RowsSelect->LoadRows = 5;
  s.RowsSelect->SkipRows = 1;
  s.Misc->ErrorsToAllow = 7;
  s.Misc->LogFile = folder + "/run.log";
}

void FillFileDest(TConvertSession& s, const std::string& folder) {
  // A dynamic_cast to a reference throws std::bad_cast on a mismatch. This helper is therefore
  // only called for kinds with a single file destination.
  auto& dest = dynamic_cast<TFileDestOptions&>(*s.DestSet->DestOptions);
  dest.DestFile->DestFile = folder + "/out.xlsx";
  dest.DestFile->Encoding = "Unicode";
  auto& excel = dynamic_cast<TExcelExportOptions&>(*dest.Export);
  excel.SheetName = "Data";
  excel.SaveType = "Replace";
  excel.RecordLimit = 1000;
  excel.ReplaceExistFile = true;
  // Two destination columns give the "Fields" key something to write.
  dest.AddColumn("Name", "", "NULL", false);
  dest.AddColumn("Id", "", "", true);
}

const Names kTypeKeys = {"ConvertType", "SourceType", "DestType", "SourceStoreType"};
const Names kFileDestKeys = {"DestFile",    "Encoding",         "SheetName", "SaveType",
                             "RecordLimit", "ReplaceExistFile", "CellTypes", "Fields"};
const Names kTailKeys = {"LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"};

// The lists are appended in the given order and duplicates are kept.
Names Concat(std::initializer_list<Names> parts) {
  Names out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST_F(SessionFolder, EveryKindRoundTripsWithItsKeysInOrder) {
  const std::string folder = dir.Path().string();
  struct Case { const char* kind; const char* file; Names keys; };
  const Case cases[] = {
      {"TableToExcel", "t.uld",
       Concat({kTypeKeys,
               {"Columns", "SelectedColumnNames", "MapColumns", "SourceSchema", "ShowViews", "SourceTable"},
               kFileDestKeys, kTailKeys})},
      {"QueryToExcel", "q.ulq",
       Concat({kTypeKeys, {"Columns", "SelectedColumnNames", "MapColumns", "Sql"}, kFileDestKeys, kTailKeys})},
      // The template source writes "SourceSchema" and "ShowViews" again: they keep their first place.
      {"TableSetToExcel", "s.uls",
       Concat({kTypeKeys,
               {"SourceSchema", "ShowViews", "SelectedItems", "Columns", "SelectedColumnNames", "MapColumns",
                "SourceTable"},
               kFileDestKeys, kTailKeys})},
      {"TableSetToExcelSet", "a.ula",
       Concat({kTypeKeys,
               {"SourceSchema", "ShowViews", "SelectedItems", "Columns", "SelectedColumnNames", "MapColumns",
                "SourceTable"},
               {"DestFolder", "DestFile", "Encoding", "FileType", "StoreType", "RecordLimit", "CellTypes"}, kTailKeys})},
  };
  // For each kind the test fills the session, saves it, checks the key order, loads it, compares
  // both ways, saves again and compares the text, then checks the recent list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto s = NewSession(c.kind);
    FillCommon(*s, folder);
    TSourceOptions& source = *s->SourceSet->SourceOptions;
    // Table sources take this branch and query sources the other. N-item sets select two tables
    // and, for N-to-N, get one map item per selected table.
    if (auto* table = dynamic_cast<TTableSourceOptions*>(&source)) {
      if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(s->SourceSet)) {
        auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*set->Choice);
        choice.ItemsModel->SelectedItems = {"customers", "orders"};
        if (auto* map = dynamic_cast<TNToNItemMapOptions*>(s->ItemMap))
          for (const auto& name : choice.ItemsModel->SelectedItems)
            map->Items.push_back(std::make_unique<TItemMapItem>(true, name, name));
      }
      table->Table->TableName = "customers";
      source.MapColumns = true;
      // Selections are added out of column order: CITY (index 2) before ID (index 0) in customers.
      source.AddSelection(2, "CITY");
      source.AddSelection(0, "ID");
    } else {
      auto& query = dynamic_cast<TQuerySourceOptions&>(source);
      query.Query->Sql = "select ID, NAME\r\nfrom customers";
    }
    // N-item destination sets take folder settings; the other kinds get the single file
    // destination.
    if (auto* nset = dynamic_cast<TNItemDestSetOptions*>(s->DestSet)) {
      auto& contain = dynamic_cast<TExcelDestSetContainOptions&>(*nset->Contain);
      contain.DestFolder = folder + "/tables";
      contain.FileType = "Xlsx (Excel 2007)";
      contain.RecordLimit = 500;
      contain.Encoding = "Unicode";
    } else {
      FillFileDest(*s, folder);
    }

    const std::string file = dir.File(c.file);
    s->SaveToFile(file);
    // SectionKeys lists the keys in file order, which is what the expected lists encode.
    EXPECT_EQ(SectionKeys(file, "Unload"), c.keys);
    EXPECT_EQ(s->FileName, file);
    EXPECT_FALSE(s->IsEmpty());

    auto loaded = Load(file);
    EXPECT_EQ(loaded->ConvertType->ConvertType, c.kind);
    // The comparison is checked from both sides, so a field that only one side compares still gets
    // checked.
    EXPECT_TRUE(loaded->SameAs(*s));
    EXPECT_TRUE(s->SameAs(*loaded));
    // Saving resets the changed state of s.
    EXPECT_FALSE(s->IsChanged());
    EXPECT_EQ(loaded->RowsSelect->LoadRows, 5);
    EXPECT_EQ(loaded->Misc->ErrorsToAllow, 7);
    // Saving the loaded session again writes the same text.
    const std::string again = dir.File(std::string("again-") + c.file);
    loaded->SaveToFile(again);
    // A second save of the loaded session must produce the same bytes as the first.
    EXPECT_EQ(ReadAll(again), ReadAll(file));

    // Saving and loading put the file at the top of the kind's recent list.
    const TMruList mru(std::string(kSessionMruRoot) + s->FileSetting().MruKey);
    // The list name is kSessionMruRoot plus the kind's key. The latest save, "again", is on top
    // until loading "file" moves that file to the top.
    EXPECT_EQ(mru.Items().front(), again);
    loaded->LoadFromFile(file);
    EXPECT_EQ(mru.Items().front(), file);
    s->Misc->ErrorsToAllow = 8;
    // Any field change after saving makes the session count as changed again.
    EXPECT_TRUE(s->IsChanged());
  }
}

// A session whose encoding was never set writes "Encoding=" and must read that
// back as it was: otherwise every new session counts as changed after saving
// and closing the wizard asks to save it again. Files without the key still
// take their encoding from "UseUnicode".
TEST_F(SessionFolder, AnUnsetEncodingReadsBackUnchanged) {
  for (const char* kind : {"TableToExcel", "QueryToExcel", "TableSetToExcel", "TableSetToExcelSet"}) {
    SCOPED_TRACE(kind);
    // Each kind gets just enough source and destination values to be saved, while the encoding
    // stays unset.
    auto s = NewSession(kind);
    if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(s->SourceSet)) {
      dynamic_cast<TSchemaChoiceOptions&>(*set->Choice).ItemsModel->SelectedItems = {"customers"};
      set->ConfigOne(0);
      if (auto* map = dynamic_cast<TNToNItemMapOptions*>(s->ItemMap))
        map->Items.push_back(std::make_unique<TItemMapItem>(true, "customers", "customers"));
    } else if (auto* table = dynamic_cast<TTableSourceOptions*>(s->SourceSet->SourceOptions.get()))
      table->Table->TableName = "customers";
    else
      dynamic_cast<TQuerySourceOptions&>(*s->SourceSet->SourceOptions).Query->Sql = "select * from customers";
    if (auto* file = dynamic_cast<TFileDestOptions*>(s->DestSet->DestOptions.get()))
      file->DestFile->DestFile = dir.File("out.xls");
    const std::string saved = dir.File(std::string("fresh-") + kind);
    s->SaveToFile(saved);
    // The unset encoding is still written, as an empty key.
    EXPECT_NE(ReadAll(saved).find("Encoding=\r\n"), std::string::npos);
    EXPECT_FALSE(s->IsChanged());
    EXPECT_TRUE(Load(saved)->SameAs(*s));
  }
  // This file has no Encoding key, so UseUnicode=1 decides and the file loads as "Unicode".
  const std::string old = File("old.uld", "[Unload]\r\nConvertType=TableToExcel\r\nSourceTable=customers\r\nDataFile=/b.xls\r\nUseUnicode=1\r\n");
  auto loaded = Load(old);
  EXPECT_EQ(dynamic_cast<TFileDestOptions&>(*loaded->DestSet->DestOptions).DestFile->Encoding, "Unicode");
}

TEST_F(SessionFolder, SavingOverAFileKeepsABackupAndForeignContent) {
  const std::string file = File("keep.uld",
                                "[SourceDB]\r\ndbf_database=C:\\data\r\n\r\n[Unload]\r\nConvertType=TableToExcel\r\n"
                                "Custom=mine\r\nSourceTable=orders\r\n");
  const std::string before = ReadAll(file);
  auto s = Load(file);
  s->Misc->ErrorsToAllow = 3;
  // Saving over an existing file first copies its old text to file + ".bak". The [SourceDB]
  // section and the unknown key Custom survive the rewrite.
  s->SaveToFile(file);
  EXPECT_EQ(ReadAll(file + ".bak"), before);
  TMyIniFile ini(file);
  EXPECT_EQ(ini.ReadString("SourceDB", "dbf_database", ""), "C:\\data");
  EXPECT_EQ(ini.ReadString("Unload", "Custom", ""), "mine");
  EXPECT_EQ(ini.ReadString("Unload", "ErrorsToAllow", ""), "3");
  // A second save replaces the older copy.
  const std::string second = ReadAll(file);
  s->SaveToFile(file);
  // The backup holds only the text from just before the latest save.
  EXPECT_EQ(ReadAll(file + ".bak"), second);
}

// Without ConvertType the kind comes from the extension, case-insensitively as "upper.ULQ" shows,
// and SourceType and DestType are the two halves of that kind.
TEST_F(SessionFolder, FileWithoutConvertTypeIsTypedByItsExtension) {
  struct Case { const char* name; const char* text; const char* kind; };
  const Case cases[] = {
      {"legacy.ula", "[Unload]\r\nTables=customers,orders\r\nDataFolder=C:\\out\r\n", "TableSetToExcelSet"},
      {"legacy.uld", "[Unload]\r\nTable=customers\r\n", "TableToExcel"},
      {"upper.ULQ", "[Unload]\r\nSql=select * from orders\r\n", "QueryToExcel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Load(File(c.name, c.text));
    EXPECT_EQ(s->ConvertType->ConvertType, c.kind);
    EXPECT_EQ(s->ConvertType->SourceType, TConvertTypeOptions::SourceHalf(c.kind));
    EXPECT_EQ(s->ConvertType->DestType, TConvertTypeOptions::DestHalf(c.kind));
  }
}

TEST_F(SessionFolder, LegacyKeysLoad) {
  // An older table session: workbook and encoding under their old names, the
  // columns as "UnloadFields".
  auto t = Load(File("old.uld",
                     "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                     "Table=customers\r\nDataFile=C:\\out\\old.xls\r\nUseUnicode=1\r\n"
                     "UnloadFields=\"NAME\",ID\r\n"));
  // DataFile loads as the destination file and UseUnicode=1 as "Unicode". The quoted NAME and the
  // bare ID from UnloadFields both load, and UseNamesAsSelection is set.
  auto& dest = dynamic_cast<TFileDestOptions&>(*t->DestSet->DestOptions);
  EXPECT_EQ(dest.DestFile->DestFile, "C:\\out\\old.xls");
  EXPECT_EQ(dest.DestFile->Encoding, "Unicode");
  auto& table = dynamic_cast<TTableSourceOptions&>(*t->SourceSet->SourceOptions);
  EXPECT_EQ(table.Table->TableName, "customers");
  EXPECT_EQ(table.SelectedColumnNames, (Names{"NAME", "ID"}));
  EXPECT_TRUE(table.UseNamesAsSelection);

  // An older batch session: the tables as "TableMaps" feed the choice and the item map.
  auto a = Load(File("old.ula",
                     "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                     "TableMaps=True#customers|False#notes|True#orders\r\nDataFolder=C:\\out\r\nUseUnicode=0\r\n"));
  // TableMaps entries are "flag#name", and only those marked True become selected, so notes is
  // dropped.
  auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*dynamic_cast<TNItemSourceSetOptions&>(*a->SourceSet).Choice);
  EXPECT_EQ(choice.ItemsModel->SelectedItems, (Names{"customers", "orders"}));
  auto& contain = dynamic_cast<TExcelDestSetContainOptions&>(*dynamic_cast<TNItemDestSetOptions&>(*a->DestSet).Contain);
  EXPECT_EQ(contain.DestFolder, "C:\\out");
  // UseUnicode=0 gives "ANSI", and with no limit key RecordLimit is 65536.
  EXPECT_EQ(contain.Encoding, "ANSI");
  EXPECT_EQ(contain.RecordLimit, 65536);

  // "Tables" gives the item list of the N-to-N map.
  auto b = Load(File("tables.ula", "[Unload]\r\nTables=customers,orders\r\n"));
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*b->ItemMap);
  ASSERT_EQ(map.Items.size(), 2u);
  EXPECT_EQ(map.Items[1]->SourceName, "orders");
  // ItemCount follows the two map items.
  EXPECT_EQ(b->ItemCount(), 2);
}

TEST_F(SessionFolder, FieldsWithTooFewPartsFailTheLoad) {
  // "Fields" items are split at "|" and their parts at "#". "Name##yyyy-mm-dd#NULL" and "Id###"
  // each have four parts, empties included, and the third part is the date format.
  const std::string ok = File("ok.uld", "[Unload]\r\nConvertType=TableToExcel\r\nSourceTable=customers\r\n"
                                        "Fields=Name##yyyy-mm-dd#NULL|Id###\r\n");
  auto s = Load(ok);
  EXPECT_EQ(s->DestSet->DestOptions->DestColumnNames, (Names{"Name", "Id"}));
  EXPECT_EQ(s->DestSet->DestOptions->DateFormats.Value("Name"), "yyyy-mm-dd");
  const std::string bad = File("bad.uld", "[Unload]\r\nConvertType=TableToExcel\r\nSourceTable=customers\r\n"
                                          "Fields=Name##yyyy-mm-dd#NULL|Id##x\r\n");
  // "Id##x" has only three parts, so the whole load throws rather than skipping that column.
  EXPECT_EQ(ErrorOf([&] { Load(bad); }), "TFileDestOptions.LoadFromFile, Parse Fields Error.");
}

TEST_F(SessionFolder, BadSessionFilesFailWithAMessage) {
  std::string garbage;
  // 4096 bytes of non-text data that must not parse as a session.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
  struct Case { const char* name; std::string text; const char* message; };
  // Messages ending in a space get the file path appended. A file with an unknown extension and no
  // Unload section fails at the class lookup with an empty source type, not with the no-section
  // message. For the missing table, only the fact that loading fails is checked.
  const Case cases[] = {
      {"garbage.uld", garbage, "Invalid session file, no section [Unload]: "},
      {"nosection.uld", "[Other]\r\nConvertType=TableToExcel\r\n", "Invalid session file, no section [Unload]: "},
      {"empty.uld", "", "Invalid session file, no section [Unload]: "},
      {"unknown.uld", "[Unload]\r\nConvertType=FooToBar\r\nSourceType=Foo\r\nDestType=Bar\r\n",
       "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: Foo/SourceOptions"},
      {"unknown.xyz", "[Other]\r\nx=1\r\n",
       "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: /SourceOptions"},
      {"notable.uld", "[Unload]\r\nConvertType=TableToExcel\r\nSourceTable=nosuchtable\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = File(c.name, c.text);
    const std::string message = ErrorOf([&] { Load(file); });
    // The message must differ from the text ErrorOf gives when the call throws nothing.
    EXPECT_NE(message, "(no error)");
    if (*c.message) {
      std::string expected = c.message;
      if (expected.back() == ' ') expected += file;  // messages that end by naming the file
      EXPECT_EQ(message, expected);
    }
  }
  // A missing file fails before any parsing, and the message names the file.
  EXPECT_EQ(ErrorOf([&] { Load(dir.File("missing.uld")); }), "session file: " + dir.File("missing.uld") + " not exists.");
}

// A 10 MiB table name is cut on reading, so the load fails as a missing table whose name starts
// with "xxx". The message length is kept within TMyIniFile::ValueLimit + 100, so the error text
// never carries the whole value.
TEST_F(SessionFolder, ATenMegabyteValueIsReadCutAndFailsAsAMissingTable) {
  const std::string file = File("huge.uld", std::string("[Unload]\r\nConvertType=TableToExcel\r\nSourceTable=") +
                                                std::string(10 * 1024 * 1024, 'x') + "\r\nErrorsToAllow=3\r\n");
  const std::string message = ErrorOf([&] { Load(file); });
  EXPECT_EQ(message.rfind("no such table: xxx", 0), 0u) << message.substr(0, 80);
  EXPECT_LE(message.size(), TMyIniFile::ValueLimit + 100);
}
