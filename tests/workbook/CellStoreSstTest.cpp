// The cell store and the shared string table against plain reference models:
// rows filled left to right the way an export fills them and then edited in
// every way, and strings added, shared, released and reused across many
// thousands of entries. Indexes and contents must match the models exactly.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>

#include "platform/Exception.h"
#include "workbook/model/BookSST.h"
#include "workbook/model/XLSCellStore.h"

namespace qv {
namespace {

// row -> col -> (kind, value): what the store must hold.
using TModel = std::map<int, std::map<int, std::pair<TXLSCellType, double>>>;

void ExpectSame(const TXLSCellStore& store, const TModel& model) {
  TModel seen;
  std::vector<TCellValue> cells;
  store.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    TXLSCellStore::DecodeRow(r, cells);
    int last = -1;
    for (const TCellValue& c : cells) {
      EXPECT_GT(c.Col, last) << "row " << row;
      last = c.Col;
      seen[row][c.Col] = {c.Type, c.Type == xctString ? double(c.SstIndex) : c.Number};
    }
  });
  TModel expected;
  for (const auto& [row, cols] : model)
    if (!cols.empty()) expected[row] = cols;
  for (auto it = seen.begin(); it != seen.end();) it = it->second.empty() ? seen.erase(it) : std::next(it);
  EXPECT_EQ(seen, expected);
}

TEST(CellStore, FilledRowByRowThenEditedMatchesTheModel) {
  TXLSCellStore store;
  TModel model;
  std::mt19937 rnd(7);
  // Rows of different lengths, left to right, as an export writes them.
  for (int row = 0; row < 3000; ++row) {
    const int cols = 5 + static_cast<int>(rnd() % 40);
    for (int col = 0; col < cols; ++col) {
      if (col % 3 == 0) {
        const std::uint32_t sst = rnd() % 100000;
        store.SetSst(col, row, sst, 0);
        model[row][col] = {xctString, double(sst)};
      } else {
        const double v = (col % 3 == 1) ? double(rnd() % 70000) : (rnd() % 1000000) / 100.0 + 1e9;
        store.SetNumber(col, row, v, static_cast<std::uint16_t>(col % 2 ? 17 : 0));
        model[row][col] = {xctFloat, v};
      }
    }
  }
  ExpectSame(store, model);
  std::size_t cells = 0, bytes = 0;
  store.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    bytes += r.Bytes.size();
    // Rows left behind keep no spare room; the row being filled may.
    if (row < 2999) {
      EXPECT_LE(r.Bytes.capacity(), r.Bytes.size() + 8) << row;
    }
  });
  EXPECT_LE(store.MemoryUsed(), bytes + 2 * 12 * 10240 + 4096);
  for (const auto& [row, cols] : model) cells += cols.size();
  EXPECT_EQ(store.CellCount(), cells);
  EXPECT_EQ(store.RowCount(), 3000u);

  // Edits anywhere: longer and shorter values in place, new cells in the
  // middle, deletions, rows far apart.
  for (int i = 0; i < 20000; ++i) {
    const int row = static_cast<int>(rnd() % 3200);
    const int col = static_cast<int>(rnd() % 60);
    switch (rnd() % 4) {
      case 0: store.SetNumber(col, row, 3.0, 0); model[row][col] = {xctFloat, 3.0}; break;
      case 1: store.SetNumber(col, row, 123456.789, 5); model[row][col] = {xctFloat, 123456.789}; break;
      case 2: store.SetSst(col, row, 70000 + i, 2); model[row][col] = {xctString, double(70000 + i)}; break;
      default: store.Delete(col, row); if (model.count(row)) model[row].erase(col); break;
    }
  }
  store.SetNumber(1, 900000, 1.5, 0);
  model[900000][1] = {xctFloat, 1.5};
  ExpectSame(store, model);
  TCellValue c;
  ASSERT_TRUE(store.Find(1, 900000, c));
  EXPECT_EQ(c.Number, 1.5);
  store.Clear();
  EXPECT_EQ(store.CellCount(), 0u);
  EXPECT_FALSE(store.Find(1, 900000, c));
  store.SetBlank(2, 2, 0);
  EXPECT_EQ(store.CellType(2, 2), xctBlank);
}

// A plain model of the table's index rules: a new text takes the lowest freed
// index, else the next; the last entries freed shrink the table.
struct TSstModel {
  std::vector<std::optional<std::string>> Texts;
  std::vector<int> Refs;
  std::map<std::string, std::uint32_t> Index;
  std::set<std::uint32_t> Free;
  std::uint32_t Add(const std::string& t) {
    if (auto it = Index.find(t); it != Index.end()) return ++Refs[it->second], it->second;
    std::uint32_t i;
    if (!Free.empty()) {
      i = *Free.begin();
      Free.erase(Free.begin());
    } else {
      i = static_cast<std::uint32_t>(Texts.size());
      Texts.emplace_back();
      Refs.push_back(0);
    }
    Texts[i] = t;
    Refs[i] = 1;
    Index[t] = i;
    return i;
  }
  void Release(std::uint32_t i) {
    if (i >= Texts.size() || !Texts[i] || --Refs[i] > 0) return;
    Index.erase(*Texts[i]);
    Texts[i].reset();
    Free.insert(i);
    while (!Texts.empty() && !Texts.back()) {
      Free.erase(static_cast<std::uint32_t>(Texts.size() - 1));
      Texts.pop_back();
      Refs.pop_back();
    }
  }
};

TEST(SharedStrings, IndexesFollowTheModelAcrossManyEntries) {
  TBookSST sst;
  sst.EscapeForXlsx = false;
  TSstModel model;
  std::mt19937 rnd(11);
  std::vector<std::uint32_t> held;
  for (int i = 0; i < 12000; ++i) {
    // Short texts (kept inside the entry) and long ones, many repeated.
    const unsigned k = rnd() % 9000;
    const std::string text = (k % 2 ? "v" : "a longer text that does not fit in place #") + std::to_string(k);
    const std::uint32_t got = sst.Add(text);
    ASSERT_EQ(got, model.Add(text)) << i;
    held.push_back(got);
    if (i % 3 == 0 && !held.empty()) {
      const std::size_t at = rnd() % held.size();
      sst.Release(held[at]);
      model.Release(held[at]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  ASSERT_EQ(sst.Count(), model.Texts.size());
  std::uint32_t freed = 0;
  for (std::uint32_t i = 0; i < sst.Count(); ++i) {
    const TSSTEntry* e = sst.Entry(i);
    ASSERT_EQ(e != nullptr, model.Texts[i].has_value()) << i;
    if (e) {
      EXPECT_EQ(e->Text, *model.Texts[i]);
      EXPECT_EQ(e->RefCount, model.Refs[i]);
      EXPECT_EQ(sst.Text(i), *model.Texts[i]);
    } else {
      ++freed;
      EXPECT_THROW(sst.Text(i), Exception);
    }
  }
  EXPECT_EQ(sst.FreeCount(), freed);
  EXPECT_THROW(sst.Text(sst.Count()), Exception);
  EXPECT_EQ(sst.Entry(sst.Count()), nullptr);
  // Everything released: the table is empty again and starts from index 0.
  for (std::uint32_t i : held) sst.Release(i);
  EXPECT_EQ(sst.Count(), 0u);
  EXPECT_EQ(sst.FreeCount(), 0u);
  EXPECT_EQ(sst.Add("again"), 0u);
}

TEST(SharedStrings, TextsReadFromAFileKeepTheirPlaces) {
  TBookSST sst;
  for (int i = 0; i < 5000; ++i) sst.AppendRead("r" + std::to_string(i % 4000));
  EXPECT_EQ(sst.Count(), 5000u);
  // Equal texts read twice: the first one is found.
  EXPECT_EQ(sst.AddRaw("r3999"), 3999u);
  EXPECT_EQ(sst.AddRaw("r10"), 10u);
  EXPECT_EQ(sst.AddRaw("new"), 5000u);
  EXPECT_EQ(sst.Entry(4010)->Text, "r10");
  EXPECT_EQ(sst.Entry(10)->RefCount, 1);
  sst.Clear();
  EXPECT_EQ(sst.Count(), 0u);
  EXPECT_EQ(sst.Add("x"), 0u);
}

}  // namespace
}  // namespace qv
