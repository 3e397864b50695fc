// The virtual-table module "LiteModule": DBF tables as tables of the SQL engine.
//
//   CREATE VIRTUAL TABLE "<folder>".CUSTOMERS USING LiteModule
//
// The table is looked up among the adapters registered with the connection
// (TDBFVirtualConnection::RegisterVirtualTable); its columns are declared from
// the DBF field descriptions. Simple comparisons (=, >, <, >=, <=) on real
// columns are pushed into the scan, so rejected records never reach the engine.
//
// Plan encoding (best index -> filter):
//   idxNum  = number of the filter in the table's filter list + 1
//   idxStr  = unused
//   argv[k] = the comparison value of item k of that filter, in item order
// No exception ever crosses into the engine: each call turns one into an
// error code and message.
#include <sqlite3.h>

#include <vector>

#include "dbf/DBFVirtualConnection.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

struct TSQLiteVirtualTable {
  sqlite3_vtab Base{};  // must come first
  TDBFData* Data = nullptr;
  std::string Schema;
  std::string Table;
  int OpenCursors = 0;
  std::vector<TVirtualConstraint> Filters;
};

struct TSQLiteVirtualTableCursor {
  sqlite3_vtab_cursor Base{};  // must come first
  TSQLiteVirtualTable* Table = nullptr;
  TVirtualConstraint Filter;
  std::int64_t Bookmark = -1;  // record number + 1; -1 = end
  TDAValue Value;              // reused by every column read, so reading allocates little
};

TSQLiteVirtualTable* VT(sqlite3_vtab* v) { return reinterpret_cast<TSQLiteVirtualTable*>(v); }
TSQLiteVirtualTableCursor* Cur(sqlite3_vtab_cursor* c) { return reinterpret_cast<TSQLiteVirtualTableCursor*>(c); }

int Fail(sqlite3_vtab* vtab, const std::exception& e) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", e.what());
  if (const auto* se = dynamic_cast<const ESQLEngineError*>(&e)) return se->Code;
  return SQLITE_ERROR;
}

TDAValue FromSQLite(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return TDAValue::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return TDAValue::Float(sqlite3_value_double(v));
    case SQLITE_TEXT:
      return TDAValue::Text(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                        std::size_t(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
      const auto* b = static_cast<const char*>(sqlite3_value_blob(v));
      const std::size_t n = std::size_t(sqlite3_value_bytes(v));
      // An empty blob counts as no value.
      return n == 0 ? TDAValue::Null() : TDAValue::Blob(std::string(b, n));
    }
    default: return TDAValue::Null();
  }
}

// create and connect: argv[1] is the schema, argv[2] the table.
int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  auto* conn = static_cast<TDBFVirtualConnection*>(aux);
  try {
    if (argc < 3) throw Exception("Table name cannot be empty");
    const std::string schema = SameText(argv[1], "main") ? "" : argv[1];
    const std::string table = argv[2];
    TDBFData* data = conn->FindData(schema, table);
    if (!data) throw Exception(std::string("Table ") + table + " is not found");
    data->Prepare();
    const int rc = sqlite3_declare_vtab(db, data->DeclarationSQL().c_str());
    if (rc != SQLITE_OK) throw ESQLEngineError(rc, sqlite3_errmsg(db));
    auto* vt = new TSQLiteVirtualTable();
    vt->Data = data;
    vt->Schema = schema;
    vt->Table = table;
    *out = &vt->Base;
    return SQLITE_OK;
  } catch (const std::exception& e) {
    *err = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
}

int xBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  auto* vt = VT(vtab);
  try {
    TVirtualConstraint filter;
    const auto& fields = vt->Data->Fields();
    int cost = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (!c.usable || c.iColumn < 0) continue;
      TVirtualOperator op;
      switch (c.op) {
        case SQLITE_INDEX_CONSTRAINT_EQ: op = voEqual; break;
        case SQLITE_INDEX_CONSTRAINT_GT: op = voGreater; break;
        case SQLITE_INDEX_CONSTRAINT_LE: op = voLessEqual; break;
        case SQLITE_INDEX_CONSTRAINT_LT: op = voLess; break;
        case SQLITE_INDEX_CONSTRAINT_GE: op = voGreaterEqual; break;
        default: continue;
      }
      TVirtualConstraintItem item;
      item.ColumnNo = c.iColumn;
      item.Operator = op;
      item.ArgNo = int(filter.Items.size()) + 1;
      filter.Items.push_back(item);
      info->aConstraintUsage[i].argvIndex = item.ArgNo;
      info->aConstraintUsage[i].omit = 1;
      const auto& f = fields[std::size_t(c.iColumn)];
      cost += (f.IsKey || f.IsAutoInc) ? 5 : 10;
    }
    if (filter.Items.empty()) cost = int(fields.size()) * 10;
    // The first item an index can answer drives the scan; without one every
    // record is read, which the cost says a hundredfold.
    for (std::size_t i = 0; i < filter.Items.size() && filter.IndexItemNo < 0; ++i) {
      auto& item = filter.Items[i];
      item.UsesIndex = vt->Data->ColumnCanUseIndex(item.ColumnNo);
      if (!item.UsesIndex) continue;
      filter.IndexItemNo = int(i);
      if (vt->Data->Options().IndexOnReading == ikLocal) filter.LocalIndexNo = item.ColumnNo;
    }
    if (filter.IndexItemNo < 0) cost *= 100;
    vt->Filters.push_back(filter);
    info->idxNum = int(vt->Filters.size());
    info->estimatedCost = double(cost);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Fail(vtab, e);
  }
}

int xDisconnect(sqlite3_vtab* vtab) {
  delete VT(vtab);
  return SQLITE_OK;
}

int xDestroy(sqlite3_vtab* vtab) {
  try {
    VT(vtab)->Data->Close();
  } catch (...) {
    // The adapter's file is closed with the adapter anyway.
  }
  delete VT(vtab);
  return SQLITE_OK;
}

int xOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
  auto* cur = new TSQLiteVirtualTableCursor();
  cur->Table = VT(vtab);
  ++cur->Table->OpenCursors;
  *out = &cur->Base;
  return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* c) {
  auto* cur = Cur(c);
  auto* vt = cur->Table;
  delete cur;
  // Under shared access a finished query holds no DBF file open.
  if (--vt->OpenCursors == 0 && vt->Data->CloseWhenUnused()) {
    try {
      vt->Data->Close();
    } catch (const std::exception& e) {
      return Fail(&vt->Base, e);
    }
  }
  return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* c, int idxNum, const char*, int argc, sqlite3_value** argv) {
  auto* cur = Cur(c);
  auto* vt = cur->Table;
  try {
    if (idxNum < 1 || idxNum > int(vt->Filters.size())) throw Exception("Invalid index plan");
    cur->Filter = vt->Filters[std::size_t(idxNum - 1)];
    for (auto& item : cur->Filter.Items)
      item.Value = item.ArgNo >= 1 && item.ArgNo <= argc ? FromSQLite(argv[item.ArgNo - 1]) : TDAValue::Null();
    cur->Bookmark = vt->Data->Open(cur->Filter);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Fail(&vt->Base, e);
  }
}

int xNext(sqlite3_vtab_cursor* c) {
  auto* cur = Cur(c);
  try {
    if (cur->Bookmark > 0) cur->Bookmark = cur->Table->Data->NextMatch(cur->Filter, cur->Bookmark);
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Fail(&cur->Table->Base, e);
  }
}

int xEof(sqlite3_vtab_cursor* c) { return Cur(c)->Bookmark == -1; }

int xColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int n) {
  auto* cur = Cur(c);
  try {
    auto* data = cur->Table->Data;
    data->GotoBookmark(cur->Bookmark);
    TDAValue& v = cur->Value;
    data->ReadSQLValue(n, v);
    switch (v.kind) {
      case TDAValue::Kind::Integer: sqlite3_result_int64(ctx, v.i); break;
      case TDAValue::Kind::Float: sqlite3_result_double(ctx, v.f); break;
      case TDAValue::Kind::Text: sqlite3_result_text(ctx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
      case TDAValue::Kind::Blob: sqlite3_result_blob(ctx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT); break;
      default: sqlite3_result_null(ctx); break;
    }
    return SQLITE_OK;
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
    return Fail(&cur->Table->Base, e);
  }
}

int xRowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid) {
  *rowid = Cur(c)->Bookmark;
  return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  auto* vt = VT(vtab);
  if (argc <= 0) return SQLITE_MISUSE;
  try {
    const bool hasOld = sqlite3_value_type(argv[0]) != SQLITE_NULL;
    const std::int64_t old = hasOld ? sqlite3_value_int64(argv[0]) : 0;
    if (argc == 1) {
      vt->Data->DeleteRecord(old);
      *rowid = old;
      return SQLITE_OK;
    }
    std::vector<TDAValue> values;
    for (int i = 2; i < argc; ++i) values.push_back(FromSQLite(argv[i]));
    if (hasOld) {
      vt->Data->EditRecord(old, values);
    } else {
      *rowid = vt->Data->InsertRecord(values);
    }
    return SQLITE_OK;
  } catch (const std::exception& e) {
    return Fail(vtab, e);
  }
}

int xNoop(sqlite3_vtab*) { return SQLITE_OK; }
int xFindFunction(sqlite3_vtab*, int, const char*, void (**)(sqlite3_context*, int, sqlite3_value**), void**) {
  return 0;  // declines every function
}
int xRename(sqlite3_vtab*, const char*) { return SQLITE_OK; }
int xSavepoint(sqlite3_vtab*, int) { return SQLITE_OK; }

const sqlite3_module kModule = {
    2,              // iVersion: savepoints
    xConnect,       // xCreate: same as connect; the data lives in the adapter
    xConnect,       // xConnect
    xBestIndex,     // xBestIndex: plans the pushed-down comparisons
    xDisconnect,    // xDisconnect
    xDestroy,       // xDestroy: closes the adapter's file
    xOpen,          // xOpen
    xClose,         // xClose: closes the file with the last cursor under shared access
    xFilter,        // xFilter: first matching record
    xNext,          // xNext
    xEof,           // xEof
    xColumn,        // xColumn
    xRowid,         // xRowid: the bookmark
    xUpdate,        // xUpdate: insert, edit, delete through the adapter
    xNoop,          // xBegin
    xNoop,          // xSync
    xNoop,          // xCommit
    xNoop,          // xRollback
    xFindFunction,  // xFindFunction
    xRename,        // xRename
    xSavepoint,     // xSavepoint
    xSavepoint,     // xRelease
    xSavepoint,     // xRollbackTo
    nullptr,        // xShadowName
};

}  // namespace

void RegisterLiteModule(sqlite3* db, TDBFVirtualConnection* connection) {
  const int rc = sqlite3_create_module_v2(db, TDBFVirtualConnection::ModuleName, &kModule, connection, nullptr);
  if (rc != SQLITE_OK) throw ESQLEngineError(rc, sqlite3_errmsg(db));
}

}  // namespace qv
