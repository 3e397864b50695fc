/*
 * Registers the option models that sessions build by name: the conversion settings, the sources
 * and their parts, and the destinations. This lets the names in the session factory's class tables
 * resolve to real types.
 */
#include "session/SessionModelClasses.h"

#include "base/RttiUtil.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/LobConvertOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/TableSourceOptions.h"

namespace qv {

void RegisterSessionModelClasses() {
  TRttiUtil::RegisterType<TConvertTypeOptions>();
  TRttiUtil::RegisterType<TConvertRowsSelectOptions>();
  TRttiUtil::RegisterType<TConvertMiscOptions>();
  TRttiUtil::RegisterType<TLobConvertOptions>();
  TRttiUtil::RegisterType<TBlobUnloadOptions>();
  // Sources and their parts.
  TRttiUtil::RegisterType<TTableSourceOptions>();
  // TableSourceOptions and QuerySourceOptions are the option names that the class tables give for
  // every table and query source type.
  TRttiUtil::RegisterType<TQuerySourceOptions>();
  TRttiUtil::RegisterType<TSourceSchemaOptions>();
  TRttiUtil::RegisterType<TSourceTableOptions>();
  TRttiUtil::RegisterType<TSourceQueryOptions>();
  // SchemaChoiceOptions is the set-choice model that N-item sessions look up by name for the Table
  // base type.
  TRttiUtil::RegisterType<TSchemaChoiceOptions>();
  TRttiUtil::RegisterType<TSourceItemsOptions>();
  // Destinations. TFileDestOptions and TFolderContainOptions are normally
  // constructed with their type; by name they get the type "Excel".
  TRttiUtil::RegisterType<TFileDestOptions>();
  TRttiUtil::RegisterType<TDestFileOptions>();
  // ExcelExportOptions is what CreateDestClass resolves for the "FileExportOptions" role of an
  // Excel destination before wrapping it.
  TRttiUtil::RegisterType<TExcelExportOptions>();
  TRttiUtil::RegisterType<TExcelDestSetContainOptions>();
  TRttiUtil::RegisterType<TFolderContainOptions>();
  TRttiUtil::RegisterType<TDestFolderOptions>();
}

}  // namespace qv
