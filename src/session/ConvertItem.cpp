/*
 * Readies one conversion item. Prepare sets up the source and destination models, takes their
 * reader and writer, can wrap the reader to limit the row range, and primes the writer from the
 * source's structure or sample. DoAfterDataReaderOpen runs once the reader is open. It binds the
 * rejected-row file to that reader and rejects column counts that do not fit. The reader and
 * writer pointers persist between Prepare calls, which is how an appended item reuses the previous
 * writer.
 */
#include "session/ConvertItem.h"

#include <cstdio>

#include "base/Log.h"
#include "convert/DataWriter.h"
#include "platform/Exception.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"

namespace qv {

namespace {

// Each stage goes to the global log, and stages marked alsoCmdline also go to the "cmdline"
// logger.
void Step(const std::string& text, bool alsoCmdline = false) {
  TLog::Global().Debug("TConvertItem.Prepare " + text);
  if (alsoCmdline) TLog::GetLogger("cmdline").Debug("TConvertItem.Prepare " + text);
}

}  // namespace

TConvertItem::TConvertItem() : BadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

bool TConvertItem::KeepsWriterOpen() const { return DestOptions && DestOptions->Appending && !DestOptions->FirstItem; }

bool TConvertItem::LeavesWriterOpen() const { return DestOptions && DestOptions->Appending && !DestOptions->LastItem; }

int TConvertItem::ErrorsToAllow() const { return Misc ? Misc->ErrorsToAllow : 0; }

bool TConvertItem::ShouldConvert() const { return !DestOptions || DestOptions->ShouldConvert(); }

void TConvertItem::Prepare() {
  if (!SourceOptions || !DestOptions) throw Exception("TConvertItem.Prepare: the item has no source or destination");
  Step("SourceOptions.PrepareConvert", true);
  SourceOptions->PrepareConvert();
  Step("SourceOptions.DataReader");
  DataReader = SourceOptions->DataReader();
  // For an appended item after the first, the destination is not prepared again, and DataWriter
  // keeps the writer set by an earlier Prepare.
  if (!KeepsWriterOpen()) {
    Step("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    Step("DestOptions.DataWriter");
    DataWriter = DestOptions->Writer;
  }
  if (!DataReader || !DataWriter) throw Exception("TConvertItem.Prepare: no reader or writer");
  Step("ConfigDataReaderWithConvertRowsSelectOptions");
  // The old wrapper is dropped only after DataReader has been replaced by the source's reader, so
  // no pointer to it remains.
  PartRows_.reset();
  if (RowsSelect && RowsSelect->IsPart()) {
    // SkipRows is widened to 64 bits before 1 is added. SkipRows 10 with LoadRows 100 passes 11
    // and 100.
    PartRows_ = std::make_unique<TPartRowDataReader>(DataReader, std::int64_t(RowsSelect->SkipRows) + 1,
                                                     RowsSelect->LoadRows);
    DataReader = PartRows_.get();
  }
  if (DataWriter->NeedsSourceTableStruct()) {
    Step("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct.get());
  }
  if (MultiItem && DataWriter->NeedsSourceSample()) {
    Step("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }
  std::string text;
  SourceOptions->Describe(text);
  TLog::Global().Debug(text);
  DestOptions->Describe(text);
  TLog::Global().Debug(text);
  DataReader->Describe(text);
  TLog::Global().Debug(text);
  DataWriter->Describe(text);
  TLog::Global().Debug(text);
}

void TConvertItem::DoAfterDataReaderOpen() {
  BadFileCreator->Init(DataReader);
  const int readCount = DataReader->FieldCount();
  const int writeCount = DataWriter->FieldCount();
  // A reader with fewer or equal columns is accepted. Only a reader with more columns than the
  // writer takes is an error.
  if (readCount > writeCount) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                  "SourceOptions.OriginColumnCount: %d. ",
                  readCount, writeCount, SourceOptions->SelectedCount(), SourceOptions->OriginCount());
    throw Exception(buf);
  }
}

}  // namespace qv
