#pragma once
// The property-set streams ("\x05SummaryInformation" and
// "\x05DocumentSummaryInformation") of the built-in template workbook.
#include "workbook/cfb/CompoundFile.h"

namespace qv {

TByteBuffer XlsTemplateSummaryInformation();
TByteBuffer XlsTemplateDocumentSummaryInformation();

}  // namespace qv
