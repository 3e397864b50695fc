/*
 * Registers the session-level types, including sessions, items, both session factories and the
 * column map controllers, with the type registry so they can be created by name. It first
 * registers the session's option models through RegisterSessionModelClasses.
 */
#include "session/SessionClasses.h"

#include "base/RttiUtil.h"
#include "session/ColumnMapController.h"
#include "session/ConvertItem.h"
#include "session/ConvertSession.h"
#include "session/ItemMapColumnOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionModelClasses.h"
#include "session/SessionObjectFactory.h"

namespace qv {

void RegisterSessionClasses() {
  RegisterSessionModelClasses();
  TRttiUtil::RegisterType<TConvertSession>();
  TRttiUtil::RegisterType<TConvertItem>();
  TRttiUtil::RegisterType<TConvertSessionObjectFactory>();
  // Both factories are registered: the base one, whose class tables start empty, and the derived
  // one that fills them.
  TRttiUtil::RegisterType<TMarrowbySessionObjectFactory>();
  TRttiUtil::RegisterType<T1To1ItemMapOptions>();
  TRttiUtil::RegisterType<TNTo1ItemMapOptions>();
  TRttiUtil::RegisterType<TTableItemMapSourceColumnOptions>();
  TRttiUtil::RegisterType<TFileItemMapDestColumnOptions>();
  TRttiUtil::RegisterType<TFieldMapController>();
  TRttiUtil::RegisterType<TFileColumnMapController>();
}

}  // namespace qv
