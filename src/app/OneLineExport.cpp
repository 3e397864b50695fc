// The one-line export: `dbf_database=DIR source_table=NAME dest_file=OUT.xlsx`
// (or source_query=) builds the session a wizard would have saved and runs it
// through the same executor. Every parameter is checked before anything is
// written, so a script learns of a mistake from the exit code, not from a
// half-made workbook.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "app/CmdLineProcessor.h"
#include "convert/ExcelWriter.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/LogonOption.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Sheet name used when sheet= is absent.
const char* const kDefaultSheet = "Data";

// Takes the extension with its dot from the last dot that lies after the last slash or backslash,
// else returns empty: "out/book.xlsx" gives ".xlsx", while "v1.2/book" and "book" give "". Case is
// kept, so each caller decides whether to compare exactly or lowered.
std::string Extension(const std::string& fileName) {
  const auto slash = fileName.find_last_of("/\\");
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return fileName.substr(dot);
}

// A whole decimal number within [low, high]; false for anything else.
bool ReadCount(const std::string& text, long long low, long long high, long long& value) {
  // At most 12 digits cannot overflow a long long, and refusing signs, blanks and points here
  // means std::stoll below always reads the whole text.
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  value = std::stoll(text);
  return value >= low && value <= high;
}

// The statement without its trailing semicolons and blanks, so it can stand
// inside another one.
std::string BareStatement(const std::string& sql) {
  // Example: "select a from t ;  " becomes "select a from t".
  std::string s = Trim(sql);
  while (!s.empty() && (s.back() == ';' || std::isspace(static_cast<unsigned char>(s.back())))) s.pop_back();
  return s;
}

}  // namespace

// Any one of the three names selects the one-line path, so a partial call such as dest_file= alone
// still reaches CheckOneLineParams and gets its message.
bool TDBConvertCmdLineProcessor::IsOneLineExport() const {
  return !Param("source_table").empty() || !Param("source_query").empty() || !Param("dest_file").empty();
}

// Checks run in a fixed order and stop at the first failure, leaving its message in error. Nothing
// is opened or written. The database is only tested as a folder; the table and the query are
// checked later by CheckOneLineSource.
bool TDBConvertCmdLineProcessor::CheckOneLineParams(std::string& error) const {
  const std::string table = Param("source_table"), query = Param("source_query"), dest = Param("dest_file");
  if (!Param("session").empty() || !Param("workspace").empty() || !Param("sql").empty() ||
      !Param("source_sql").empty() || !Param("dest_sql").empty()) {
    error = "A one-line export (source_table=, source_query=, dest_file=) runs alone: "
            "give no session=, workspace= or sql= with it.";
    return false;
  }
  const std::string database = Param("dbf_database");
  // Given to the filesystem calls so that a path that cannot be examined counts as not a folder
  // instead of throwing.
  std::error_code ec;
  if (database.empty()) {
    error = "dbf_database= must name the folder of the DBF tables to export from.";
    return false;
  }
  if (!fs::is_directory(fs::u8path(database), ec)) {
    error = "dbf_database: the folder \"" + database + "\" does not exist.";
    return false;
  }
  if (!table.empty() && !query.empty()) {
    error = "Give source_table= or source_query=, not both.";
    return false;
  }
  if (table.empty() && query.empty()) {
    error = "Give source_table=NAME or source_query=\"select ...\" with dest_file=.";
    return false;
  }
  if (dest.empty()) {
    error = "dest_file= must name the workbook to write (.xlsx, .xlsm or .xls).";
    return false;
  }
  const std::string ext = Extension(dest);
  if (ext != ".xlsx" && ext != ".xlsm" && ext != ".xls") {
    // The workbook's format follows the extension; one in capitals would be
    // written in the old format under a new-format name.
    error = "dest_file: unknown extension \"" + ext + "\" of " + dest + "; use .xlsx, .xlsm or .xls in lower case.";
    return false;
  }
  // An existing workbook file is accepted; only a folder of that name is refused.
  if (fs::is_directory(fs::u8path(dest), ec)) {
    error = "dest_file: " + dest + " is a folder.";
    return false;
  }
  // Param gives empty text both for an absent sheet= and for "sheet=" with nothing after it, so
  // the raw parameters are scanned to tell the two apart; only a given sheet is checked.
  const bool sheetGiven = std::any_of(Params.begin(), Params.end(), [](const std::string& p) {
    return SameText(Trim(p.substr(0, p.find('='))), "sheet");
  });
  const std::string sheet = Param("sheet");
  // Length is counted in UTF-16 code units, so a name in a non-Latin script is not measured in
  // UTF-8 bytes; a leading or trailing apostrophe is refused too.
  if (sheetGiven && (sheet.empty() || Utf16Length(sheet) > 31 || sheet.find_first_of("[]:*?/\\") != std::string::npos ||
                     sheet.front() == '\'' || sheet.back() == '\'')) {
    error = "sheet: \"" + sheet + "\" is no sheet name (1 to 31 characters, none of [ ] : * ? / \\).";
    return false;
  }
  const std::string limit = Param("record_limit");
  if (!limit.empty()) {
    const bool xlsx = IsXlsxFile(dest);
    long long n = 0;
    // The low bound leaves room for the header row and one record; the high bound only keeps the
    // number far from overflow before the per-format limit below.
    if (!ReadCount(limit, 2, std::numeric_limits<long long>::max() / 2, n)) {
      error = "record_limit: \"" + limit + "\" is no number of records per sheet (2 or more, the header row included).";
      return false;
    }
    // Example: record_limit=70000 passes ReadCount but fails here for an .xls file, while it
    // passes for .xlsx.
    if (n > (xlsx ? kXlsxMaxRows : kXlsMaxRows)) {
      error = xlsx ? "xlsx file sheet max records 1048576." : "xls file sheet max records 65536.";
      return false;
    }
  }
  const std::string cellTypes = Param("cell_types");
  if (!cellTypes.empty() && !SameText(cellTypes, "typed") && !SameText(cellTypes, "text")) {
    error = "cell_types: \"" + cellTypes + "\" is neither typed nor text.";
    return false;
  }
  const std::string save = Param("save_session");
  if (!save.empty()) {
    // Table and query sessions use different extensions; the saved name's extension is lowered
    // first, so ".ULD" is accepted.
    const std::string wanted = table.empty() ? ".ulq" : ".uld";
    if (LowerCase(Extension(save)) != wanted) {
      error = "save_session: the session of a " + std::string(table.empty() ? "query" : "table") +
              " is saved as a " + wanted + " file.";
      return false;
    }
  }
  return true;
}

// Unlike CheckOneLineParams, this opens the source: it resolves the table name in the dictionary
// or compiles the query. It also sets OneLineTable, which BuildOneLineSession reads, so it must
// run before RunOneLine.
bool TDBConvertCmdLineProcessor::CheckOneLineSource(std::string& error) {
  if (!SourceDBFactory) {
    error = "No source database type is set up.";
    return false;
  }
  const std::string table = Param("source_table");
  if (!table.empty()) {
    TDBDictionary& dict = SourceDBFactory->Dictionary();
    // Names match without regard to case, and OneLineTable takes the dictionary's spelling:
    // source_table=orders with a table ORDERS stores "ORDERS".
    for (const auto& name : dict.GetTables(dict.DefaultSchema()))
      if (SameText(name, table)) {
        OneLineTable = name;
        return true;
      }
    error = "source_table: there is no table \"" + table + "\" in " + Param("dbf_database") + ".";
    return false;
  }
  // Prepared, not run: the wrapping lets no row through, and refuses any
  // statement that is not a query.
  try {
    TDAQuery q(&SourceDBFactory->Connection());
    q.RecordCountEnabled = false;
    q.Unidirectional = true;
    q.SetFetchRows(1);
    // The newline before the closing parenthesis ends a trailing "--" comment in the query, which
    // would otherwise swallow the parenthesis; "where 0" lets no row through.
    q.SQL = "select * from (" + BareStatement(Param("source_query")) + "\n) where 0";
    q.Open();
    q.Close();
  } catch (const std::exception& e) {
    error = "source_query: " + std::string(e.what());
    return false;
  }
  return true;
}

std::unique_ptr<TConvertSession> TDBConvertCmdLineProcessor::BuildOneLineSession() {
  // OneLineTable is empty for a query and also when CheckOneLineSource has not run.
  const bool isTable = !OneLineTable.empty();
  auto session = SessionObjectFactory->NewSession(TConvertTypeOptions(isTable ? "TableToExcel" : "QueryToExcel"));
  TSourceOptions& source = *session->SourceSet->SourceOptions;
  // The source model must match the conversion type chosen above; any other pairing throws instead
  // of running a session with no source set.
  if (auto* t = dynamic_cast<TTableSourceOptions*>(&source); isTable && t) {
    t->SetItemName(OneLineTable);
    t->Table->SchemaName = t->Schema->SchemaName;
  } else if (auto* q = dynamic_cast<TQuerySourceOptions*>(&source); !isTable && q) {
    // The query is stored as the user gave it, semicolons included; only the check wrapped it.
    q->Query->Sql = Param("source_query");
  } else {
    throw Exception("The one-line export has no source model for " + std::string(isTable ? "a table" : "a query"));
  }
  auto* dest = dynamic_cast<TFileDestOptions*>(session->DestSet->DestOptions.get());
  auto* excel = dest ? dynamic_cast<TExcelExportOptions*>(dest->Export.get()) : nullptr;
  if (!excel) throw Exception("The one-line export has no workbook destination model");
  dest->DestFile->DestFile = Param("dest_file");
  dest->DestFile->Encoding = "ANSI";
  excel->FileName = dest->DestFile->DestFile;
  excel->SheetName = Param("sheet").empty() ? kDefaultSheet : Param("sheet");
  // An existing workbook keeps its other sheets; the named one is replaced.
  excel->SaveType = "Replace";
  excel->ReplaceExistFile = false;
  // An empty limit gives 0. std::stoi is enough here because CheckOneLineParams bounds the value
  // by the sheet row limit.
  excel->RecordLimit = Param("record_limit").empty() ? 0 : std::stoi(Param("record_limit"));
  // Anything but "typed", in any case, gives text cells; an absent cell_types= does too.
  excel->CellTypes = SameText(Param("cell_types"), "typed") ? kCellTypesTyped : kCellTypesText;
  // AfterLoad runs on every model only after all the fields above are set.
  for (const auto& model : session->Models()) model->AfterLoad();
  return session;
}

void TDBConvertCmdLineProcessor::RunOneLine() {
  auto session = BuildOneLineSession();
  const std::string save = Param("save_session");
  if (!save.empty()) {
    const fs::path folder = fs::u8path(save).parent_path();
    std::error_code ec;
    // An error while creating the folder is not reported here.
    if (!folder.empty()) fs::create_directories(folder, ec);
    // The session is written before the run, so the file exists even when the export fails.
    session->SaveToFile(save);
    // With its logon the file runs unattended: session=FILE and nothing else.
    SourceDBFactory->DBLogon().LogonOption->SaveToIni(save, "SourceDB");
    Logger->Info("Session saved to " + save);
  }
  // Labels the run in the log and for the handler, such as "source_table=ORDERS" or just
  // "source_query".
  const std::string name = OneLineTable.empty() ? "source_query" : "source_table=" + OneLineTable;
  Logger->Info(name + " -> " + Param("dest_file"));
  // A failed run calls Fail with kExitFailed.
  if (!TConvertSessionCmdHandler(SessionObjectFactory).Run(*session, name, LogFile)) Fail(kExitFailed);
}

}  // namespace qv
