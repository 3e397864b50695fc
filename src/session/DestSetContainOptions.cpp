/*
 * Decides where each table of a many-table export goes, and points a file destination model at
 * that place. ConfigOne is the per-table step. It takes the source and destination names of one
 * table and sets the file path, the sheet name, the encoding and the replace settings on the
 * destination model. The workbook container picks between one workbook per table in a folder and
 * one sheet per table in a single workbook, using StoreType. The folder container writes one file
 * per table, with the extension its export model gives. Both containers turn table names into file
 * names the same way, through ItemFileName and ItemFilePath.
 */
#include "session/DestSetContainOptions.h"

#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"
#include "session/FileDestOptions.h"

namespace qv {

namespace {

// Reads the current key and falls back to the legacy key only when the current value is empty. A
// stored empty value therefore cannot be told apart from a missing key here.
std::string ReadWithLegacy(const TModelFile& f, const std::string& section, const std::string& key,
                           const std::string& legacy) {
  std::string v = f.ReadText(section, key);
  if (v.empty()) v = f.ReadText(section, legacy);
  return v;
}

// Both ConfigOne methods need the file-specific parts of the destination. Any other destination
// kind ends the item with an exception naming its class.
TFileDestOptions& FileDest(TDestOptions& dest) {
  auto* file = dynamic_cast<TFileDestOptions*>(&dest);
  if (!file) throw Exception("TDestSetContainOptions.ConfigOne, the destination is no file destination: " + dest.ClassName());
  return *file;
}

}  // namespace

// Only path separators are replaced, so a table name such as "dbo/Orders" becomes the single file
// name "dbo_Orders" and cannot reach into a subfolder.
void TDestSetContainOptions::ItemFileName(const std::string& name, std::string& text) const {
  text = name;
  for (char& c : text)
    if (c == '\\' || c == '/') c = '_';
}

std::string DefaultExportFolder() { return UserDocumentsRoot() + PathDelim() + "export_tables"; }

// Trailing separators are stripped first, so "out/" and "out" give the same path. For example,
// folder "out\\", name "Orders" and extension "xls" give "out" + PathDelim() + "Orders.xls".
std::string ItemFilePath(const std::string& folder, const std::string& name, const std::string& extension) {
  std::string dir = folder;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Without an extension the name stands alone (no bare trailing dot).
  return dir + PathDelim() + name + (extension.empty() ? "" : "." + extension);
}

// --- TExcelDestSetContainOptions -------------------------------------------

TExcelDestSetContainOptions::TExcelDestSetContainOptions() : DestFolder(DefaultExportFolder()) {}

// Every field is written, including DestFile in the file mode and DestFolder in the sheet mode, so
// switching StoreType later keeps the other mode's target.
void TExcelDestSetContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  f.WriteText(section, "DestFolder", DestFolder);
  f.WriteText(section, "DestFile", DestFile);
  f.WriteText(section, "Encoding", Encoding);
  f.WriteText(section, "FileType", FileType);
  f.WriteText(section, "StoreType", StoreType);
  f.WriteInteger(section, "RecordLimit", RecordLimit);
  f.WriteText(section, "CellTypes", CellTypes);
}

// An empty or missing folder keeps the documents default set by the constructor. StoreType,
// RecordLimit and CellTypes also take defaults when absent, and CellTypes is normalized to one of
// the two constants.
void TExcelDestSetContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  const std::string folder = ReadWithLegacy(f, section, "DestFolder", "DataFolder");
  if (!folder.empty()) DestFolder = folder;
  DestFile = ReadWithLegacy(f, section, "DestFile", "DataFile");
  Encoding = ReadEncodingKey(f, section);
  FileType = f.ReadText(section, "FileType");
  StoreType = f.ReadText(section, "StoreType", "1 Table 1 File");
  RecordLimit = f.ReadInteger(section, "RecordLimit", 65536);
  CellTypes = IsTypedCells(f.ReadText(section, "CellTypes")) ? kCellTypesTyped : kCellTypesText;
}

// DestFolder and DestFile are compared only through Target. In the file mode a differing DestFile
// does not count, and in the sheet mode a differing DestFolder does not count. StoreType is
// compared too, so both Target values always come from the same mode.
bool TExcelDestSetContainOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TExcelDestSetContainOptions*>(&other);
  if (!o) return false;
  std::string a, b;
  Target(a);
  o->Target(b);
  return Encoding == o->Encoding && FileType == o->FileType && StoreType == o->StoreType &&
         RecordLimit == o->RecordLimit && CellTypes == o->CellTypes && a == b;
}

bool TExcelDestSetContainOptions::IsFileMode() const { return SameText(StoreType, "1 Table 1 File"); }

// An unknown or empty FileType gives an empty extension, and ItemFilePath then adds no dot.
std::string TExcelDestSetContainOptions::Extension() const {
  if (SameText(FileType, "Xls (Excel)")) return "xls";
  if (SameText(FileType, "Xlsx (Excel 2007)")) return "xlsx";
  return "";
}

// Runs once per table and overwrites the shared destination model each time.
void TExcelDestSetContainOptions::ConfigOne(TDestOptions& dest, const TItemNamePair& items) {
  TFileDestOptions& file = FileDest(dest);
  // The workbook settings below need the workbook export; any other export model ends the item
  // with an exception.
  auto* excel = dynamic_cast<TExcelExportOptions*>(&file.ExportModel());
  if (!excel) throw Exception("TExcelDestSetContainOptions.ConfigOne, the export model is no workbook export");
  excel->SheetName = items.DestName;
  // In the file mode each table gets its own workbook, so an existing file is replaced. In the
  // sheet mode every table goes into the same DestFile, and replacing it would drop the sheets
  // already written for earlier tables.
  if (IsFileMode()) {
    std::string name;
    ItemFileName(items.SourceName, name);
    file.DestFile->DestFile = ItemFilePath(DestFolder, name, Extension());
    excel->ReplaceExistFile = true;
  } else {
    file.DestFile->DestFile = DestFile;
    excel->ReplaceExistFile = false;
  }
  // Set for every table in both modes.
  excel->SaveType = "Replace";
  excel->RecordLimit = RecordLimit;
  excel->CellTypes = CellTypes;
  file.DestFile->Encoding = Encoding;
}

void TExcelDestSetContainOptions::Target(std::string& text) const { text = IsFileMode() ? DestFolder : DestFile; }

// --- TDestFolderOptions -----------------------------------------------------

TDestFolderOptions::TDestFolderOptions() : DestFolder(DefaultExportFolder()) {}

void TDestFolderOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  f.WriteText(section, "DestFolder", DestFolder);
  f.WriteText(section, "Encoding", Encoding);
}

void TDestFolderOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  const std::string folder = ReadWithLegacy(f, section, "DestFolder", "DataFolder");
  if (!folder.empty()) DestFolder = folder;
  Encoding = ReadEncodingKey(f, section);
}

bool TDestFolderOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestFolderOptions*>(&other);
  return o && DestFolder == o->DestFolder && Encoding == o->Encoding;
}

// --- TFolderContainOptions --------------------------------------------------

TFolderContainOptions::TFolderContainOptions(std::string destType, std::unique_ptr<TFileExportOptions> exportModel)
    : DestType(std::move(destType)), Folder(std::make_unique<TDestFolderOptions>()), Export(std::move(exportModel)) {
  // NewFileExportOptions returns nullptr for an unregistered type other than "Excel". Every method
  // below checks Export before using it.
  if (!Export) Export = NewFileExportOptions(DestType);
}

TFolderContainOptions::~TFolderContainOptions() = default;

void TFolderContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  Folder->SaveToFile(fileName, section);
  if (Export) Export->SaveToFile(fileName, section);
}

void TFolderContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Folder->LoadFromFile(fileName, section);
  if (Export) Export->LoadFromFile(fileName, section);
}

// The folders must match, both sides must have an export model or both lack one, and existing
// export models must compare equal.
bool TFolderContainOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFolderContainOptions*>(&other);
  if (!o || !Folder->SameAs(*o->Folder)) return false;
  return bool(Export) == bool(o->Export) && (!Export || Export->SameAs(*o->Export));
}

// With no export model the file gets no extension.
void TFolderContainOptions::ConfigOne(TDestOptions& dest, const TItemNamePair& items) {
  TFileDestOptions& file = FileDest(dest);
  std::string name;
  ItemFileName(items.SourceName, name);
  file.DestFile->DestFile = ItemFilePath(Folder->DestFolder, name, Export ? Export->FileExtension() : "");
  file.DestFile->Encoding = Folder->Encoding;
}

}  // namespace qv
