#include "session/ConvertItem.h"

namespace qv {

TConvertItem::TConvertItem() : BadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

}  // namespace qv
