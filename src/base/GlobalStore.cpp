#include "base/GlobalStore.h"

namespace qv {

TObject* GSessionObjectFactory = nullptr;
bool GDateTimeAsText = false;
TObject* GConvertTypeOptions = nullptr;
TObject* GSourceDBFactory = nullptr;
TObject* GTargetDBFactory = nullptr;
TObject* GSourceConvertFactory = nullptr;
TObject* GTargetConvertFactory = nullptr;

}  // namespace qv
