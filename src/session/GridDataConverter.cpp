/*
 * Drives the conversion of one item. Convert calls Init, which takes the item's reader, writer and
 * bad-file creator and opens the reader, then StartConvert, which counts rows and readies the
 * writer. It then loops through ConvertOneRecord and Next until HasNext fails or ShouldStop
 * returns true, and ends with EndConvert. Finish runs on both the normal and the exception path.
 * Step always names the phase in progress. Row failures go through RowError and the loop carries
 * on, while start and end failures go through RecordError and are rethrown as Exception.
 */
#include "session/GridDataConverter.h"

#include <algorithm>

#include "base/Log.h"
#include "convert/BadFileCreator.h"
#include "convert/DataWriter.h"
#include "dbaccess/DataReader.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/ConvertItem.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"

namespace qv {

namespace {

// Only the first five row errors reach the global error log; every one still goes to Status.
constexpr int kLoggedRowErrors = 5;
// Write errors past this count get no per-row debug detail; exactly at this count one notice is
// logged.
constexpr int kWriteErrorDetails = 20;

// The reader's own text for its current row, used in every row error message.
std::string Position(TDataReader* reader) {
  std::string text;
  reader->PositionText(text);
  return text;
}

}  // namespace

const char* const TIterativeConverter::StoppedText = "Stopped before the end: the destination is left as it was. ";

TIterativeConverter::TIterativeConverter() : Status(std::make_unique<TConvertStatus>()) {}
TIterativeConverter::~TIterativeConverter() = default;

// A single process-wide hook; Convert calls it after each row only when it holds a callable.
std::function<void()>& TIterativeConverter::ProcessMessages() {
  static std::function<void()> hook;
  return hook;
}

void TGridDataConverter::Convert(TConvertItem* item) {
  Item = item;
  try {
    Init();
    StartConvert();
    RowsProcessed = 0;
    FailedNextAt_ = -1;
    Step = "HasNext";
    // HasNext is checked before ShouldStop, so a stop is seen before each row is converted.
    while (HasNext() && !ShouldStop()) {
      Step = "ConvertOneRecord";
      ConvertOneRecord();
      Step = "DoAfterConvertOneRecord";
      // For example, reader index 10 with 3 errors gives Converted 7; the max keeps it at 0 when
      // errors outnumber the index.
      Status->Converted = std::max<std::int64_t>(0, DataReader->RowIndex() - Status->Errors);
      Status->Progress();
      if (ProcessMessages()) ProcessMessages()();
      Step = "Next";
      Next();
      ++RowsProcessed;
      Step = "HasNext";
    }
    EndConvert();
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void TGridDataConverter::InitStep(const std::string& step) {
  Step = step;
  TLog::Global().Debug("TGridDataConverter.Init " + step);
}

void TGridDataConverter::Init() {
  InitStep("ConvertItem.Prepare");
  // The reader, writer and bad-file creator are taken from the item only after Prepare has run.
  Item->Prepare();
  InitStep("DataReader");
  DataReader = Item->DataReader;
  InitStep("DataWriter");
  DataWriter = Item->DataWriter;
  InitStep("BadFileCreator");
  BadFileCreator = Item->BadFileCreator.get();
  ErrorsToAllow = Item->ErrorsToAllow();
  DataReader->Description(Status->SourceDesc);
  DataWriter->Description(Status->DestDesc);
  InitStep("DataReader.Open");
  // Passed before Open, so the reader opens already knowing the writer's date-time form.
  DataReader->SetDateTimeSerials(DataWriter->WantsDateTimeSerials());
  DataReader->Open();
  if (Item->RowsSelect && Item->RowsSelect->IsPart()) {
    // The inner reader knows the table's size; the range reader only its part.
    const std::int64_t total = Item->SourceOptions->DataReader()->RecordCount();
    const int skip = Item->RowsSelect->SkipRows;
    // For example, skip 100 with a total of 80 throws; a total of 0 or below skips the check.
    if (total > 0 && total <= skip)
      throw Exception("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" + std::to_string(total) + ")");
  }
  InitStep("ConvertItem.DoAfterDataReaderOpen");
  Item->DoAfterDataReaderOpen();
  InitStep("BadFileCreator.StartCreate");
  BadFileCreator->StartCreate();
  // Taken after DoAfterDataReaderOpen, so any change it makes to the reader's fields is counted.
  FieldCount = DataReader->FieldCount();
}

void TGridDataConverter::CalcTotalRows() {
  // ShouldStop treats a TotalRows of -1 as unknown.
  Status->TotalRows = DataReader->RecordCount();
  TLog::Global().Debug("CalcTotalRows: " + std::to_string(Status->TotalRows));
}

// Returns 0 before Init has set a reader, so RecordError can run at any time.
std::int64_t TGridDataConverter::CurrentIndex() { return DataReader ? DataReader->RowIndex() : 0; }

void TGridDataConverter::StartConvert() {
  try {
    LoggedErrors = 0;
    CalcTotalRows();
    Status->Start();
    DataWriter->Status = Status.get();
    // Items that keep the writer open skip BeforeWork on their writer.
    if (!Item->KeepsWriterOpen()) {
      TLog::Global().Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      DataWriter->BeforeWork();
    }
    if (!DataReader->IsPositioned()) {
      TLog::Global().Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
      // Moves to index 1 only when the reader is not yet positioned and has rows.
      if (DataReader->RecordCount() > 0) DataReader->GotoIndex(1);
    }
    // From here on the converter's loop is the connection's only user.
    DataReader->SetReadAhead(true);
    TLog::Global().Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    RecordError("Start Convert Error", e.what());
    throw Exception(e.what());
  }
}

bool TGridDataConverter::HasNext() { return DataReader->HasNext(); }

void TGridDataConverter::Next() {
  const std::int64_t at = DataReader->RowIndex();
  try {
    DataReader->Next();
  } catch (const std::exception& e) {
    // A reader that cannot move past a row would fail the same way forever.
    if (at == FailedNextAt_) throw;
    FailedNextAt_ = at;
    RowError("Read Data Error, at: " + Position(DataReader), e);
  }
}

bool TGridDataConverter::ShouldStop() {
  if (Stopped) return true;
  // A limit of 0 or below means no limit. With a limit of 5, the stop comes once the sixth error
  // is counted.
  if (ErrorsToAllow > 0 && Status->Errors > ErrorsToAllow) {
    const std::string text = "Maxinum error count (" + std::to_string(ErrorsToAllow) + ") exceeded. ";
    TLog::Global().Info(text);
    Status->SetMessage(text);
    return true;
  }
  // Stops when the reader's index has passed a known total, for example total 100 and index 101.
  return Status->TotalRows != -1 && Status->TotalRows < DataReader->RowIndex();
}

void TGridDataConverter::ConvertOneRecord() {
  // A read failure on a field drops the row without a bad-file entry; a set failure also adds the
  // reader row to the bad file.
  DataWriter->NewRecord();
  std::string value;
  for (int i = 0; i < FieldCount; ++i) {
    try {
      DataReader->FilteredValue(i, value);
    } catch (const std::exception& e) {
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      RowError("Read Data Error, at: " + Position(DataReader), e);
      return;
    }
    try {
      DataWriter->SetValue(i, value);
    } catch (const std::exception& e) {
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      std::string name;
      DataReader->FieldName(i, name);
      RowError("Set Value Error, at " + Position(DataReader) + ", Col: " + std::to_string(i) + " [" + name + "]" +
                   ", Value: " + value,
               e);
      BadFileCreator->AddReaderRow();
      return;
    }
  }
  try {
    DataWriter->Write();
  } catch (const std::exception& e) {
    if (Status->Errors < kWriteErrorDetails)
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + Position(DataReader) + ": " +
                           e.what());
    else if (Status->Errors == kWriteErrorDetails)
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    // Lists each column's unfiltered value, trimmed, with its length; a column that cannot be read
    // shows as empty with length 0.
    std::string text = "Write Data Error, at: " + Position(DataReader) + "\r\n";
    for (int i = 0; i < FieldCount; ++i) {
      std::string v;
      try {
        DataReader->FieldValue(i, v);
      } catch (const std::exception&) {
        v.clear();
      }
      v = Trim(v);
      text += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " + std::to_string(v.size()) + "\r\n";
    }
    RowError(text, e);
    // The bad file gets the writer's raw row when it has one, else the reader's row.
    if (DataWriter->HasRawRow()) {
      std::string raw;
      DataWriter->RawRow(raw);
      BadFileCreator->AddRawLine(raw);
    } else {
      BadFileCreator->AddReaderRow();
    }
  }
}

// Every call counts one error and puts the full text in Status; LoggedErrors caps the log at five
// entries.
void TGridDataConverter::RowError(const std::string& text, const std::exception& e) {
  ++Status->Errors;
  Status->Error(text + "\r\n" + e.what());
  if (LoggedErrors < kLoggedRowErrors) {
    ++LoggedErrors;
    TLog::Global().Error(e.what());
  }
}

// The text argument is ignored; the message is prefixed with the current record index.
void TGridDataConverter::RecordError(const std::string& /*text*/, const std::string& message) {
  Status->Error("On record index " + std::to_string(CurrentIndex()) + ", " + message);
  TLog::Global().Error(message);
}

void TGridDataConverter::EndConvert() {
  try {
    if (Stopped) {
      // A stopped run leaves the destination as it was, never half-written:
      // the rows so far are dropped, with those of earlier items that share
      // the writer.
      TLog::Global().Debug("TGridDataConverter.EndConvert DataWriter.Abandon");
      DataWriter->Abandon();
      Status->SetMessage(StoppedText);
    } else if (!Item->LeavesWriterOpen()) {
      TLog::Global().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      DataWriter->AfterWork();
    }
    TLog::Global().Debug("TGridDataConverter.EndConvert Done");
    // A bad file with rows is reported as one error entry naming the file.
    if (BadFileCreator->HasRows())
      RecordError("", "Please see the Bad File: " + BadFileCreator->FileName + ".");
    // A clean, complete run replaces an estimated total with the count done, for example 1000
    // estimated and 998 converted gives 998.
    if (!Stopped && Status->Errors == 0 && Status->Converted != Status->TotalRows) Status->TotalRows = Status->Converted;
    Status->End();
  } catch (const std::exception& e) {
    RecordError("End Convert Error", e.what());
    throw Exception(e.what());
  }
}

void TGridDataConverter::Finish() {
  // Null checks let Finish run after Init threw partway through.
  if (BadFileCreator) BadFileCreator->Finish();
  if (DataReader) {
    try {
      // Undoes StartConvert's read-ahead before closing. A std::exception from either call is only
      // logged, so it doesn't replace an exception that Convert is rethrowing.
      DataReader->SetReadAhead(false);
      DataReader->Close();
    } catch (const std::exception& e) {
      TLog::Global().Debug("TGridDataConverter.Finish DataReader.Close " + std::string(e.what()));
    }
  }
}

}  // namespace qv

