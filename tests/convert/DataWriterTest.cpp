// The writer contract's base answers and what the file-writer base learns
// from table structures.
#include <gtest/gtest.h>

#include "convert/DataWriter.h"
#include "convert/FileWriter.h"
#include "dbaccess/TableStruct.h"

namespace {

class TPlainWriter : public qv::TDataWriter {
 public:
  const std::vector<std::string>& Fields() const override { return Names; }
  std::vector<std::string> Names{"A", "B", "C"};
};

}  // namespace

TEST(DataWriter, BaseAnswersAndDebugText) {
  TPlainWriter w;
  EXPECT_EQ(w.FieldCount(), 3);
  EXPECT_FALSE(w.HasRawRow());
  EXPECT_TRUE(w.NeedsSourceTableStruct());
  EXPECT_FALSE(w.NeedsSourceSample());
  std::string t = "x";
  w.RawRow(t);
  EXPECT_EQ(t, "");
  t = "x";
  w.Description(t);
  EXPECT_EQ(t, "");
  // The do-nothing steps are safe to call in converter order.
  w.BeforeWork();
  w.NewRecord();
  w.SetValue(0, "v");
  w.Write();
  w.InitBySourceTableStruct(nullptr);
  w.ReadSourceSample({{"1"}});
  w.AfterWork();
  w.Describe(t);
  EXPECT_EQ(t, "DataWriter class TPlainWriter\r\n Desc: ");
}

TEST(FileWriter, LearnsTheSourceStructureAndKeepsChosenFields) {
  qv::TTableStruct source;
  source.TableName = "Orders";
  source.FieldNames = {"ID", "NAME"};
  source.Fields = {"ID", "NAME"};
  source.FieldTypes = {{"ID", qv::TFieldType::ftInteger}, {"NAME", qv::TFieldType::ftString}};

  qv::TFileWriter w;
  w.SetFileName("/out/orders.csv");
  std::string t;
  w.Describe(t);
  EXPECT_EQ(t, "DataWriter class TFileWriter\r\n Desc: To File: /out/orders.csv");
  w.InitBySourceTableStruct(&source);
  EXPECT_EQ(w.TableName, "Orders");
  EXPECT_EQ(w.Fields(), (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(w.SourceFieldNames, (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(w.SourceFieldTypes.at("ID"), qv::TFieldType::ftInteger);

  // A destination structure names the output columns; a later source
  // structure does not replace them.
  qv::TTableStruct dest;
  dest.Fields = {"Name Out"};
  qv::TFileWriter w2;
  w2.SetTableStruct(&dest);
  EXPECT_EQ(w2.TableStruct, &dest);
  w2.InitBySourceTableStruct(&source);
  EXPECT_EQ(w2.Fields(), (std::vector<std::string>{"Name Out"}));
  EXPECT_EQ(w2.SourceFieldNames, (std::vector<std::string>{"ID", "NAME"}));
  EXPECT_EQ(w2.FieldCount(), 1);
}
