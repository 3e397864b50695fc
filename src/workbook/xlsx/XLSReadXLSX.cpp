/*
 * Reads an XLSX archive into the workbook model in one pass driven by TPackageReader::Run. It
 * reads content types and root relationships first, then the workbook's relationships, styles,
 * shared strings, sheets and their relationships. Every archive entry it interprets is recorded in
 * Used_. Every entry left over is copied byte for byte into the model's kept parts along with its
 * content type, and relationships the model does not rebuild are stored as well, so the writer can
 * put them back. XML parse errors are reported as error 2001 and rethrown.
 */
#include "workbook/xlsx/XLSReadXLSX.h"

#include <set>

#include "base/Log.h"
#include "platform/TextUtil.h"
#include "workbook/xlsx/OpcPackage.h"
#include "workbook/xlsx/XlsxKeptParts.h"
#include "workbook/xlsx/XlsxPartReaders.h"

namespace qv {

namespace {

class TPackageReader {
 public:
  TPackageReader(TBookManager& m, TXLSErrorManager& errors, TBookByteSource& src) : M_(m), Errors_(errors), Zip_(src) {}

  void Run() {
    Pkg_.ParseContentTypes(Need("[Content_Types].xml"));
    const std::vector<TBookRel> rootRels = TOpcPackage::ParseRels("", Need("_rels/.rels"));
    std::string wbPart;
    for (const auto& r : rootRels) {
      const std::string kind = RelKind(r.Type);
      // Only the first officeDocument relationship names the workbook. A second one lands in
      // RootRels, as do properties relationships whose part is absent.
      if (!r.External && kind == "officeDocument" && wbPart.empty()) {
        wbPart = r.Target;
      } else if (!r.External && kind == "core-properties" && Zip_.Find(r.Target)) {
        M_.Package.CoreProps = ParseTree(r.Target, Take(r.Target));
      } else if (!r.External && kind == "extended-properties" && Zip_.Find(r.Target)) {
        ReadAppPropsPart(M_.Package, r.Target, Take(r.Target));
      } else {
        M_.Package.RootRels.push_back(r);
      }
    }
    if (wbPart.empty() || !Zip_.Find(wbPart)) throw EZipError("The file is not an XLSX workbook: no workbook part");
    M_.Package.WorkbookContentType = Pkg_.ContentTypeOf(wbPart);
    ReadWorkbook(wbPart);
    KeepTheRest();
    // Taken at read time so that the writer can compare it with the same set taken at save time
    // and drop kept parts that are no longer reached, such as those of a deleted sheet.
    M_.Package.ReachableAtRead = ReachableKeptParts(M_);
  }

 private:
  // A part that must be there.
  std::string Need(const std::string& name) {
    if (!Zip_.Find(name)) throw EZipError("The file is not an XLSX workbook: \"" + name + "\" is missing");
    return Take(name);
  }

  // Reads a part whole and marks it as interpreted.
  std::string Take(const std::string& name) {
    // Callers check Find first, because e is used without a null test.
    const TZipEntryInfo* e = Zip_.Find(name);
    // Records the entry's own name, which is the spelling KeepTheRest compares against.
    Used_.insert(e->Name);
    return Zip_.Read(*e);
  }

  TPartStream Stream(const std::string& name) {
    const TZipEntryInfo* e = Zip_.Find(name);
    Used_.insert(e->Name);
    // The returned callable holds this reader and the entry, so it must run while the reader
    // lives, as the part readers here do inside Run.
    return [this, e](const std::function<void(const char*, std::size_t)>& sink) { Zip_.Stream(*e, sink); };
  }

  std::vector<TBookRel> RelsOf(const std::string& part) {
    const std::string rels = TOpcPackage::RelsPartName(part);
    if (!Zip_.Find(rels)) return {};
    return TOpcPackage::ParseRels(part, Take(rels));
  }

  void ReadWorkbook(const std::string& wbPart) {
    const std::vector<TBookRel> rels = RelsOf(wbPart);
    for (const auto& r : rels) {
      const std::string kind = RelKind(r.Type);
      if (r.External) continue;
      // Styles and shared strings are read before the workbook part and the sheets, because
      // ReadWorksheetPart is given M_.SST.
      if (kind == "styles" && Zip_.Find(r.Target)) {
        ReadStylesPart(M_.StyleSheet, r.Target, Take(r.Target));
      } else if (kind == "sharedStrings" && Zip_.Find(r.Target)) {
        ReadSharedStringsPart(M_.SST, r.Target, Stream(r.Target));
      }
    }
    std::vector<TReadSheetEntry> sheets;
    ReadWorkbookPart(M_.Workbook, sheets, wbPart, Take(wbPart));
    std::set<std::string> sheetRelIds;
    for (const auto& entry : sheets) {
      const TBookRel* rel = nullptr;
      for (const auto& r : rels)
        if (r.Id == entry.RelId) rel = &r;
      // The sheet is inserted even when its part is missing, so sheet order and count follow the
      // workbook part; only a warning is raised.
      TBookSheetData& sheet = M_.InsertSheet(static_cast<int>(M_.Sheets.size()));
      sheet.Name = entry.Name;
      sheet.State = entry.State;
      if (!rel || rel->External || !Zip_.Find(rel->Target)) {
        Errors_.Warning(2001, "XML read error: \"" + wbPart + ": sheet \"" + entry.Name + "\" has no part\"");
        continue;
      }
      sheetRelIds.insert(rel->Id);
      if (RelKind(rel->Type) != "worksheet") {
        // Chart sheets and the like travel as they are.
        sheet.IsKeptSheet = true;
        sheet.KeptPartName = rel->Target;
        sheet.KeptRelType = rel->Type;
        continue;
      }
      TLog::Global().Debug("TXLSReadXLSX.Read sheet " + entry.Name);
      ReadWorksheetPart(sheet, M_.SST, Errors_, rel->Target, Stream(rel->Target));
      // The sheet's relationships keep their read ids, and RelsOf marks the rels part as used so
      // it is not kept a second time.
      sheet.Rels = RelsOf(rel->Target);
    }
    for (const auto& r : rels) {
      const std::string kind = RelKind(r.Type);
      if (sheetRelIds.count(r.Id)) continue;
      // Internal styles, shared strings and worksheet relationships are rebuilt by the writer, so
      // unused ones are dropped here.
      if (!r.External && (kind == "styles" || kind == "sharedStrings" || kind == "worksheet")) continue;
      // The calculation chain lists formula cells by sheet; sheets change, so
      // it goes and the reading program rebuilds it.
      if (kind == "calcChain") {
        // Marked as used so that KeepTheRest does not copy the chain back either.
        if (Zip_.Find(r.Target)) Used_.insert(Zip_.Find(r.Target)->Name);
        continue;
      }
      M_.Package.WorkbookRels.push_back(r);
    }
  }

  void KeepTheRest() {
    // Defaults are kept whole, but Overrides are not, because each kept part carries its own type
    // instead.
    M_.Package.ContentTypeDefaults = Pkg_.Defaults;
    for (const auto& e : Zip_.Entries()) {
      if (Used_.count(e.Name)) continue;
      TKeptPart p;
      p.Name = e.Name;
      p.ContentType = Pkg_.ContentTypeOf(e.Name);
      p.Bytes = Zip_.Read(e);
      M_.Package.KeptParts.push_back(std::move(p));
    }
  }

  TBookManager& M_;
  TXLSErrorManager& Errors_;
  TZipReader Zip_;
  TOpcPackage Pkg_;
  std::set<std::string> Used_;
};

}  // namespace

void TXLSReadXLSX::Read(TBookByteSource& source) {
  TLog::Global().Debug("TXLSReadXLSX.Read");
  try {
    TPackageReader(M_, Errors_, source).Run();
  } catch (const EXmlParseError& e) {
    Errors_.Error(2001, std::string("XML read error: \"") + e.what() + "\"");
    throw;  // with a listener set, the error does not raise by itself
  }
}

}  // namespace qv
