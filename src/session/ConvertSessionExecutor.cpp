/*
 * Drives one conversion session from start to end. Execute may first save and log a copy of the
 * session file, then counts the items and prepares the batch and convert outputers. ConvertAll
 * then walks the items in index order: the session's ConfigOne, the converter when ShouldConvert
 * is true, then AfterConvertOne. Each item's description goes into FailedItems or SucceededItems,
 * and each item's result goes to the batch outputer. Stop may come from another thread; it sets
 * the atomic flag that is checked before each item and asks the converter to stop.
 */
#include "session/ConvertSessionExecutor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "convert/Outputer.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/ConvertItem.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestOptions.h"
#include "session/GridDataConverter.h"
#include "session/SourceOptions.h"
#include "session/SourceSetOptions.h"

namespace qv {

TConvertSessionExecutor::TConvertSessionExecutor() : Converter(std::make_unique<TGridDataConverter>()) {}
TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetOutputer(TOutputer* outputer) {
  TSessionExecutor::SetOutputer(outputer);
  // The cast gives null when the outputer is not a convert outputer, so Execute attaches the
  // converter's status only to outputers that are.
  ConvertOutputer = dynamic_cast<TConvertOutputer*>(outputer);
}

void TConvertSessionExecutor::Output(const std::string& text) {
  if (Outputer) Outputer->WriteLine(text);
  TLog::Global().Debug(text);
}

void TConvertSessionExecutor::SaveRecentCopy() {
  std::string path;
  try {
    // The probe opens the path truncated before SaveModels writes into it; if it cannot be opened,
    // only a debug line is written and the run goes on without the copy.
    path = AppDataFolder(ProductWord) + "recent." + Session->DefaultExt;
    std::ofstream probe(path, std::ios::binary | std::ios::trunc);
    if (!probe) throw Exception("cannot open the file for writing");
  } catch (const std::exception& e) {
    TLog::Global().Debug("Cannot create template session file \"" + path + "\": " + e.what());
    return;
  }
  try {
    Session->SaveModels(path);
    // The file just written is read back whole into the debug log, so the log holds the session
    // exactly as it ran; any failure here is only logged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    TLog::Global().Debug(text.str());
  } catch (const std::exception& e) {
    TLog::Global().Debug("Cannot dump session file: " + std::string(e.what()));
  }
}

bool TConvertSessionExecutor::Execute() {
  if (!Session) throw Exception("TConvertSessionExecutor.Execute: no session");
  bool ok = true;
  // The recent copy is saved only for runs not started from the command line.
  if (!CommandLine) SaveRecentCopy();
  // ShowIfErrors at the end reports the errors gathered after this Start.
  TExceptionStat::Start();
  try {
    ItemCount = Session->ItemCount();
    if (BatchOutputer) {
      BatchOutputer->Reset();
      BatchOutputer->SetItemCount(ItemCount);
    }
    // The converter's status events are detached after the catch, so this also happens when
    // ConvertAll threw.
    if (ConvertOutputer) ConvertOutputer->Attach(Converter->Status.get());
    ConvertAll();
  } catch (const std::exception& e) {
    // Only std::exception is caught here; the message goes to the outputer and the error log, and
    // Execute returns false.
    if (Outputer) Outputer->WriteLine(e.what());
    TLog::Global().Error("In TConvertSessionExecutor.Execute, " + std::string(e.what()));
    ok = false;
  }
  Converter->Status->DetachEvents();
  if (ReportErrorsAtEnd) TExceptionStat::ShowIfErrors("Convert Has Exception.");
  return ok;
}

void TConvertSessionExecutor::Stop() {
  Stopped = true;
  Converter->Stop();
  if (Outputer) Outputer->WriteLine("Stopped");
}

void TConvertSessionExecutor::AbandonOpenWriter() {
  TConvertItem* item = Session->Item.get();
  // There is nothing to abandon without an item, destination options or a writer; an error from
  // Abandon is only logged because this runs while stopping.
  if (!item || !item->DestOptions || !item->DestOptions->Writer) return;
  try {
    item->DestOptions->Writer->Abandon();
  } catch (const std::exception& e) {
    TLog::Global().Debug("TConvertSessionExecutor.AbandonOpenWriter " + std::string(e.what()));
  }
}

void TConvertSessionExecutor::BatchResult(const std::string& result, std::int64_t rows) {
  if (!BatchOutputer) return;
  std::string source, dest;
  // A name lookup that throws leaves that name empty, and the result line is still written.
  try {
    Session->SourceItemName(source);
    Session->DestItemName(dest);
  } catch (const std::exception&) {
  }
  BatchOutputer->BeginItem(source);
  BatchOutputer->ItemResult(result);
  // A failed item gets no row count; Partly and Success items report the rows the converter
  // counted.
  if (result != "Failed") BatchOutputer->ItemRows(rows);
  BatchOutputer->ItemDest(dest);
}

void TConvertSessionExecutor::ReportFailure(const std::string& place, const std::string& message) {
  Output("Convert Failed");
  Output("ConvertSessionExecutor.Convert " + place + " Exception");
  Output(message);
  // The message is compared after trimming, so " I/O error 32 " also adds the hint about closing
  // the file.
  if (Trim(message) == "I/O error 32") Output("Please close data file if it is opened in other application.");
  BatchResult("Failed", 0);
  TLog::Global().Error("In " + place + ", " + message);
}

void TConvertSessionExecutor::ConvertAll() {
  // The total and both lists are reset, so a second run on the same executor starts from zero.
  TotalConverted = 0;
  FailedItems.clear();
  SucceededItems.clear();
  Output("Start Convert");
  int started = 0;
  // Stopped is checked only before each item. A stop during index 2 lets that item end, with
  // started at 3, and no further item begins.
  for (int i = 0; i < ItemCount && !Stopped; ++i) {
    ++started;
    std::string description;
    try {
      // When ConfigOne throws, the item's own source options may not be set yet, so the catch
      // falls back to the set's source options for the name.
      Session->ConfigOne(i);
      if (Session->Item && Session->Item->SourceOptions) Session->Item->SourceOptions->Description(description);
    } catch (const std::exception& e) {
      // The set has already been pointed at the item, so its name can be told.
      if (description.empty()) {
        try {
          if (Session->SourceSet && Session->SourceSet->SourceOptions)
            Session->SourceSet->SourceOptions->Description(description);
        } catch (const std::exception&) {
          description.clear();
        }
      }
      ReportFailure("ConvertSession.ConfigOne(" + std::to_string(i) + ")", e.what());
      // With no description at all, the item is listed by its index, e.g. "Item on index: 4".
      FailedItems.push_back(description.empty() ? "Item on index: " + std::to_string(i) : description);
      continue;
    }
    if (Session->ShouldConvert()) {
      try {
        Converter->Convert(Session->Item.get());
      } catch (const std::exception& e) {
        // The reason is cut to 100 chars by %.100s. The 19 + 100 + 14 + up to 20 digits + 2 chars
        // + terminator fit the 160-byte buffer. The reason is the converter's Step, else the
        // exception text.
        char buf[160];
        const std::string step = Converter->Step.empty() ? std::string(e.what()) : Converter->Step;
        std::snprintf(buf, sizeof buf, "MaybeExceptReason: %.100s , DataIndex: %lld. ", step.c_str(),
                      static_cast<long long>(Converter->RowsProcessed));
        TLog::Global().Debug(buf);
        ReportFailure("GridDataConverter.Execute", e.what());
        FailedItems.push_back(description);
        continue;
      }
    }
    try {
      // A failure after the conversion is only logged; the item is still judged by the converter's
      // status.
      Session->AfterConvertOne(i);
    } catch (const std::exception& e) {
      TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
    }
    const auto& status = *Converter->Status;
    TotalConverted += status.Converted;
    // A stopped converter or any status error makes the item partly failed, and it goes to
    // FailedItems. With 5 started, 1 ConfigOne failure and 1 item with errors, the summary says
    // Succeeded 3 and Failed (partly) 2.
    const bool partly = Converter->IsStopped() || status.Errors > 0;
    (partly ? FailedItems : SucceededItems).push_back(description);
    BatchResult(partly ? "Partly" : "Success", status.Converted);
  }
  // The flag and the converter's stop are cleared after the loop so the next Execute can run all
  // items.
  if (Stopped) AbandonOpenWriter();
  Stopped = false;
  Converter->ClearStop();
  Output("Total Convert Records: " + std::to_string(TotalConverted));
  Output("End Convert");
  // The summary is written only when the session has more than one item.
  if (ItemCount > 1) {
    std::string sourceType;
    if (Session->ConvertType) {
      sourceType = Session->ConvertType->SourceType;
      // A hand-written file may name only the kind.
      if (sourceType.empty()) sourceType = TConvertTypeOptions::SourceHalf(Session->ConvertType->ConvertType);
    }
    // For example, "TableSet" gives "tables", and any unlisted type gives "files".
    const std::string w = TConvertTypeOptions::PluralWord(sourceType);
    const int failed = int(FailedItems.size());
    Output("Total " + std::to_string(ItemCount) + " " + w);
    Output("Converted " + std::to_string(started) + " " + w);
    Output("Succeeded " + std::to_string(started - failed) + " " + w);
    Output("Failed (partly) " + std::to_string(failed) + " " + w);
    if (failed > 0) {
      Output("Failed (partly) " + w + ":");
      for (const auto& item : FailedItems) Output(item);
    }
  }
  if (BatchOutputer) BatchOutputer->Total(TotalConverted);
}

}  // namespace qv
