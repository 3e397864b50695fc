/*
 * Read builds a zip reader over the byte source and then discards it.
 */
#include "workbook/XLSReadXLSX.h"

namespace qv {

void TXLSReadXLSX::Read(TByteSource& source) { TZipReader zip(source); (void)zip; }

}  // namespace qv
