/*
 * Stores and builds a file destination: the file and its encoding, the destination type's export
 * model, and the destination columns. Saving writes the file keys, then the export model's keys,
 * then a "Fields" list, and loading reads them back in the same order. CreateDataWriter has the
 * export model make its writer, then fills in the file name, encoding and columns before the
 * export configures it. Writer keeps a raw pointer to the writer owned by the export model, so
 * freeing one always clears the other.
 */
#include "session/FileDestOptions.h"

#include "base/Log.h"
#include "base/RttiUtil.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/ModelKeys.h"

namespace qv {

namespace {
const TModelKeys<TDestFileOptions>& DestFileKeys() {
  using M = TDestFileOptions;
  // "DataFile" is the legacy name read for the destination file.
  static const auto keys = TModelKeys<M>().Text("DestFile", &M::DestFile, "", "DataFile").Text("Encoding", &M::Encoding);
  return keys;
}
}  // namespace

// A stored empty value is returned as it is. Only a missing key makes the function read
// "UseUnicode".
std::string ReadEncodingKey(const TModelFile& file, const std::string& section) {
  // A value no file holds tells a missing key from an empty one.
  static const std::string absent = "\x01";
  const std::string e = file.ReadText(section, "Encoding", absent);
  if (e != absent) return e;
  // Older files said only whether the text was Unicode.
  return file.ReadIntTextFlag(section, "UseUnicode", false) ? "Unicode" : "ANSI";
}

void TDestFileOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  DestFileKeys().Save(*this, fileName, section);
}

// The Encoding just loaded is read again through ReadEncodingKey, so files without the key get the
// "UseUnicode" fallback.
void TDestFileOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  DestFileKeys().Load(*this, fileName, section);
  Encoding = ReadEncodingKey(TModelFile(fileName), section);
}

bool TDestFileOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestFileOptions*>(&other);
  return o && DestFileKeys().Same(*this, *o);
}

// The class name comes from the type, for example "Excel" gives "T" + "Excel" + "ExportOptions"
// before qualification. A registered class takes precedence over the built-in workbook export.
std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destType) {
  const std::string name = QualifiedClassName("T" + destType + "ExportOptions");
  if (TRttiUtil::IsRegistered(name)) return TRttiUtil::CreateObjectAs<TFileExportOptions>(name);
  // The workbook export is this program's own; it needs no registration.
  if (destType == "Excel") return std::make_unique<TExcelExportOptions>();
  return nullptr;
}

TFileDestOptions::TFileDestOptions(std::string destType, std::unique_ptr<TFileExportOptions> exportModel)
    : DestType(std::move(destType)), DestFile(std::make_unique<TDestFileOptions>()), Export(std::move(exportModel)) {
  if (!Export) Export = NewFileExportOptions(DestType);
  // The matcher follows whatever parser the export structure holds when asked.
  DateFormatMatcher = std::make_unique<TFileDateFormatMatcher>([this]() -> TDateFormatParser* {
    return Export && Export->TableStruct ? Export->TableStruct->DateFormatParser.get() : nullptr;
  });
  // Runs last, once DestFile, Export and the matcher exist.
  AfterCreate();
}

TFileDestOptions::~TFileDestOptions() = default;

TFileExportOptions& TFileDestOptions::ExportModel() const {
  if (!Export) throw Exception("TFileDestOptions, no export model for the destination type " + DestType);
  return *Export;
}

// Each entry is name, an empty part, date format and null-if text, joined by "#". For example,
// "Born##dd.mm.yyyy#-" reads back as parts 0, 2 and 3.
std::string TFileDestOptions::FieldsText() const {
  std::vector<std::string> entries;
  for (const auto& name : DestColumnNames)
    entries.push_back(name + "#" + "#" + DateFormats.Value(name) + "#" + NullIfs.Value(name));
  return JoinList(entries);
}

void TFileDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  DestFile->SaveToFile(fileName, section);
  ExportModel().SaveToFile(fileName, section);
  TModelFile(fileName).WriteText(section, "Fields", FieldsText());
}

// The export model gets the file name before its own keys load. The columns are then rebuilt from
// "Fields" after Clear. Part 1 of each entry is ignored.
void TFileDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  DestFile->LoadFromFile(fileName, section);
  ExportModel().FileName = DestFile->DestFile;
  ExportModel().LoadFromFile(fileName, section);
  Clear();
  for (const auto& entry : TModelFile(fileName).ReadList(section, "Fields")) {
    const auto parts = Split(entry, '#');
    if (parts.size() < 4) throw Exception("TFileDestOptions.LoadFromFile, Parse Fields Error.");
    AddColumn(parts[0], parts[2], parts[3], false);
  }
}

bool TFileDestOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFileDestOptions*>(&other);
  if (!o || !DestFile->SameAs(*o->DestFile)) return false;
  // Both sides must have an export model or both lack one, and existing ones must compare equal,
  // before the base comparison runs.
  if (bool(Export) != bool(o->Export) || (Export && !Export->SameAs(*o->Export))) return false;
  return TDestOptions::SameAs(other);
}

void TFileDestOptions::Describe(std::string& text) const {
  TDestOptions::Describe(text);
  std::string d;
  Description(d);
  text += "\r\nDest:" + d + "\r\nFields: " + FieldsText();
}

// The raw Writer is cleared along with the owned writer, so it never points at a destroyed object.
void TFileDestOptions::FreeWriter() {
  if (Export) Export->Writer.reset();
  Writer = nullptr;
}

void TFileDestOptions::CreateDataWriter() {
  TFileExportOptions& exp = ExportModel();
  exp.FileName = DestFile->DestFile;
  // Writer is cleared before CreateWriter replaces the export's writer, which would destroy the
  // object Writer points at.
  Writer = nullptr;
  exp.CreateWriter();
  if (!exp.Writer) throw Exception("TFileDestOptions.CreateDataWriter, the export model made no writer");
  // The file name must be set before ConfigureWriter, which checks that file for a backup.
  // SetColumns must come before it too, because ConfigureWriter hands the structure over.
  exp.Writer->SetFileName(DestFile->DestFile);
  exp.Writer->Encoding = DestFile->Encoding;
  exp.SetColumns(DestColumnNames, DateFormats, NumericColumns, NullIfs);
  exp.ConfigureWriter();
  Writer = exp.Writer.get();
  TLog::Global().Debug("TFileDestOptions.CreateDataWriter, File: " + exp.Writer->FileName);
}

void TFileDestOptions::Description(std::string& text) const {
  std::string e;
  if (Export) Export->Description(e);
  text = "File: " + DestFile->DestFile + " " + e;
}

// The name is taken after the last "/" or "\", for example "out\\Orders.xls" gives "Orders.xls". A
// name without separators is returned whole.
void TFileDestOptions::DestItemName(std::string& text) const {
  const std::string& f = DestFile->DestFile;
  const auto p = f.find_last_of("/\\");
  text = p == std::string::npos ? f : f.substr(p + 1);
}

}  // namespace qv
