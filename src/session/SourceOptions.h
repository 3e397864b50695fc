#pragma once
// The source model: which columns of a source are converted, a sample of its
// rows, and the reader the converter drives.
#include <memory>
#include <string>
#include <vector>

#include "formats/DateFormatParser.h"
#include "convert/FilterDataReader.h"
#include "dbaccess/DataReader.h"
#include "dbaccess/TableStruct.h"
#include "session/DataConvertModel.h"

namespace qv {

class TSourceOptions : public TDataConvertModel {
 public:
  TSourceOptions();
  ~TSourceOptions() override;

  std::string SetType = "SetType1To1";
  std::string ItemName;
  std::string DestItemName;
  bool MapColumns = false;
  std::vector<std::string> SelectedColumns;      // zero-based indexes as decimal texts, output order
  std::vector<std::string> SelectedColumnNames;  // parallel to SelectedColumns
  std::vector<std::string> OriginColumnNames;    // every column the source offers (ReadSample)
  TSampleRows SampleRows;                        // up to 10 rows (ReadSample)
  std::unique_ptr<TDataReader> Reader;
  std::unique_ptr<TTableStruct> TableStruct;
  TPartColumnDataReaderAdapter ColumnAdapter;

  // "Columns" (one-based list), "SelectedColumnNames" (list), "MapColumns" (flag).
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Base text + "\r\nSource:" + Description.
  void Describe(std::string& text) const override;

  virtual void CreateTableStruct();
  // The reader the converter uses: Reader itself when the selection is the
  // whole source, otherwise a column filter over it.
  virtual TDataReader* DataReader();
  virtual void CreateReader() = 0;
  virtual void PrepareReader() = 0;
  virtual void PrepareSampleReader();
  virtual void FillTableStruct();
  virtual std::vector<std::string> SelectedNames() const;
  // Drops the whole selection when an index lies beyond the origin columns.
  virtual void CheckSelection();
  virtual bool HasColumnNames() const { return true; }
  virtual void BeforePrepare() {}
  // Case-insensitive position in OriginColumnNames; -1 when absent.
  virtual int IndexOfColumn(const std::string& name) const;
  virtual void RefreshTableStruct();
  virtual void Description(std::string& text) const = 0;
  virtual void SourceItemName(std::string& text) const = 0;
  virtual void SetItemName(const std::string& name) = 0;

  // Sample, check the selection (all columns when none), fill the table
  // structure and point the reader at the rows to convert.
  void PrepareConvert();
  // Origin column names and up to 10 sample rows, read through the reader.
  void ReadSample();

  int SelectedCount() const { return int(SelectedColumns.size()); }
  int OriginCount() const { return int(OriginColumnNames.size()); }
  // Column-selection editing (the column map).
  void ClearSelection();
  void AddSelection(int index, const std::string& name);
  bool IsSelected(int index) const;
  // Position of a source column index within the selection; -1 when not selected.
  int IndexOfSelected(int index) const;
  // SelectedColumns rebuilt from SelectedColumnNames (-1 for a missing name).
  void RebuildSelectedColumns();

 protected:
  // True when the selection is the whole source in its own order.
  bool SelectionIsOrigin() const;
  // Reader, created on first need when construction could not (no factory yet).
  TDataReader& EnsureReader();
};

// Trimmed text without one trailing ";" (a query run by the reader).
std::string StripOneSemicolon(const std::string& sql);

}  // namespace qv
