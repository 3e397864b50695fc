/*
 * Drives the column-map controller on a query-to-Excel session: ModelToView fills rows from the
 * source's sample and stored map, the test edits them, and ViewToModel writes them into the source
 * and destination options. A second controller shows what was stored; with mapping off nothing is
 * touched.
 */
#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "session/ColumnMapController.h"
#include "session/DestSetOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SourceSetOptions.h"

using namespace qv;
using qvtest::SessionFolder;
using Names = std::vector<std::string>;

namespace {

// Builds the session and reads a sample for a query whose first alias holds a dot, a colon and a
// backslash; source and dest point into the session and are valid only while it lives.
struct MapSession {
  explicit MapSession(SessionFolder& f) : session(f.NewSession("QueryToExcel")) {
    auto& query = dynamic_cast<TQuerySourceOptions&>(*session->SourceSet->SourceOptions);
    query.Query->Sql = "select NO as \"n.o:x\\y\", AMOUNT, SHIPPED from orders";
    query.ReadSample();
    query.MapColumns = true;
    source = &query;
    dest = session->DestSet->DestOptions.get();
  }
  std::unique_ptr<TConvertSession> session;
  TSourceOptions* source = nullptr;
  TDestOptions* dest = nullptr;
};

// Gathers one string field from every row, picked by a pointer to member.
std::vector<std::string> Column(const std::vector<TColumnMapRow>& rows, std::string TColumnMapRow::*field) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.*field);
  return out;
}

}  // namespace

TEST_F(SessionFolder, ColumnMapProposesDefaultsFromTheSource) {
  MapSession m(*this);
  TFileColumnMapController c;
  c.SetModels(m.source, m.dest);
  c.ModelToView();
  ASSERT_TRUE(c.MapColumns);
  ASSERT_EQ(c.Rows.size(), 3u);
  EXPECT_EQ(Column(c.Rows, &TColumnMapRow::SourceColumn), (Names{"n.o:x\\y", "AMOUNT", "SHIPPED"}));
  // Dots, colons and backslashes in source names become underscores.
  EXPECT_EQ(Column(c.Rows, &TColumnMapRow::DestColumn), (Names{"n_o_x_y", "AMOUNT", "SHIPPED"}));
  EXPECT_EQ(Column(c.Rows, &TColumnMapRow::NullIf), (Names{"NULL", "NULL", "NULL"}));
  EXPECT_TRUE(c.Rows[0].IsNumeric);
  EXPECT_TRUE(c.Rows[1].IsNumeric);
  EXPECT_FALSE(c.Rows[2].IsNumeric);
  for (const auto& r : c.Rows) EXPECT_TRUE(r.Include);
  // The reader gives dates as "1/31/2020"; the destination's matcher names the layout.
  EXPECT_EQ(m.source->SampleRows[0][2], "1/31/2020");
  EXPECT_EQ(c.Rows[2].DateFormat, "mm/dd/yyyy");
  EXPECT_EQ(c.Rows[0].DateFormat, "");
  EXPECT_TRUE(c.Check().Ok);
}

TEST_F(SessionFolder, ColumnMapStoresAndShowsTheUsersMap) {
  MapSession m(*this);
  TFileColumnMapController c;
  c.SetModels(m.source, m.dest);
  c.ModelToView();
  c.Rows[0].DestColumn = "Number";
  c.Rows[0].NullIf = "";
  c.Rows[1].Include = false;
  c.Rows[2].DateFormat = "mm/dd/yyyy";
  c.Rows[2].NullIf = "none";
  c.ViewToModel();
  EXPECT_TRUE(m.source->MapColumns);
  // Selections are stored as source indexes in text, so excluded row 1 leaves only 0 and 2;
  // destination names, numeric columns and date formats are keyed by the edited destination names.
  EXPECT_EQ(m.source->SelectedColumns, (Names{"0", "2"}));
  EXPECT_EQ(m.source->SelectedColumnNames, (Names{"n.o:x\\y", "SHIPPED"}));
  EXPECT_EQ(m.dest->DestColumnNames, (Names{"Number", "SHIPPED"}));
  // Row 0's empty null text leaves no entry, so only SHIPPED has one.
  EXPECT_EQ(m.dest->NullIfs.Count(), 1u);
  EXPECT_EQ(m.dest->NullIfs.Value("SHIPPED"), "none");
  EXPECT_EQ(m.dest->NumericColumns, (Names{"Number"}));
  EXPECT_EQ(m.dest->DateFormats.Value("SHIPPED"), "mm/dd/yyyy");
  EXPECT_FALSE(m.dest->DateFormats.Contains("Number"));  // an empty format leaves no entry

  // Shown again: the stored map, the excluded row without a destination name.
  TFileColumnMapController again;
  again.SetModels(m.source, m.dest);
  again.ModelToView();
  ASSERT_EQ(again.Rows.size(), 3u);
  EXPECT_EQ(Column(again.Rows, &TColumnMapRow::DestColumn), (Names{"Number", "", "SHIPPED"}));
  EXPECT_FALSE(again.Rows[1].Include);
  EXPECT_EQ(again.Rows[2].DateFormat, "mm/dd/yyyy");
  EXPECT_EQ(again.Rows[2].NullIf, "none");
  // Stored values win over the defaults, so the emptied null text stays empty instead of NULL.
  EXPECT_EQ(again.Rows[0].NullIf, "");
  EXPECT_TRUE(again.Rows[0].IsNumeric);
  EXPECT_FALSE(again.Rows[2].IsNumeric);
}

TEST_F(SessionFolder, ColumnMapOffLeavesTheStoredMapAlone) {
  MapSession m(*this);
  m.source->AddSelection(1, "AMOUNT");
  m.dest->AddColumn("Amount", "", "", true);
  m.source->MapColumns = false;
  TFileColumnMapController c;
  c.SetModels(m.source, m.dest);
  c.ModelToView();
  EXPECT_FALSE(c.MapColumns);
  // With mapping off no rows are shown, and writing back keeps the selection made above.
  EXPECT_TRUE(c.Rows.empty());
  c.ViewToModel();
  EXPECT_EQ(m.source->SelectedColumnNames, (Names{"AMOUNT"}));
  EXPECT_EQ(m.dest->DestColumnNames, (Names{"Amount"}));
}
