/*
 * Defines the process-wide entries. Each starts unset, carrying its own name, so a read through *
 * or -> before assignment throws an exception that names that entry.
 */
#include "base/GlobalStore.h"

#include <string>

#include "platform/Exception.h"

namespace qv {

void ThrowGlobalNotSet(const char* name) {
  throw Exception(std::string(name) + " is not set: the application object has not been built");
}

TGlobalRef<TConvertSessionObjectFactory> GSessionObjectFactory("GSessionObjectFactory");
// A plain flag, not a reference: it is false until something sets it.
bool GDateTimeAsText = false;
TGlobalRef<TConvertTypeOptions> GConvertTypeOptions("GConvertTypeOptions");
TGlobalRef<TDBObjectFactory> GSourceDBFactory("GSourceDBFactory");
TGlobalRef<TDBObjectFactory> GTargetDBFactory("GTargetDBFactory");
TGlobalRef<TDBConvertObjectFactory> GSourceConvertFactory("GSourceConvertFactory");
TGlobalRef<TDBConvertObjectFactory> GTargetConvertFactory("GTargetConvertFactory");

}  // namespace qv
