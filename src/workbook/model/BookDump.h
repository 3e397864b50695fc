#pragma once
// The workbook as our reader sees it, as JSON Lines. Line 1: {"format",
// "sheets": [names]}; per sheet {"sheet", "dimensions": {...} or null} and one
// array per stored row: [row, [col, type, value], ...], zero-based; types "n",
// "s" (text as stored), "b", "e", "blank" (null), "f" ([col, "f", cached
// value, formula text]).
#include <functional>
#include <string>

#include "workbook/model/XLSBook.h"

namespace qv {

// Hands the text to `flush` in pieces (the piece may be cleared by it).
void DumpBookJson(TXLSBook& book, const std::function<void(std::string&)>& flush);
std::string DumpBookJson(TXLSBook& book);

}  // namespace qv
