/*
 * Registers the DBF provider first, then the database-side DBF classes with the type registry, so
 * that they can be created by name.
 */
#include "dbaccess/DBAccessClassInit.h"

#include "base/RttiUtil.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/DBFTableCreator.h"
#include "dbaccess/DBHelper.h"
#include "dbf/DBFConnProvider.h"

namespace qv {

void RegisterDBAccessClasses() {
  RegisterDBFClasses();
  TRttiUtil::RegisterType<TDBFDBLogonOption>();
  TRttiUtil::RegisterType<TDBFDBHelper>();
  TRttiUtil::RegisterType<TDBFDBDictionary>();
  TRttiUtil::RegisterType<TDBFTableCreator>();
}

}  // namespace qv
