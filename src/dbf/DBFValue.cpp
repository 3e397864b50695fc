/*
 * Reads a value as a double according to its kind; currency divides its integer by 10 000, so
 * 123456 gives 12.3456.
 */
#include "dbf/DBFValue.h"

#include <cmath>
#include <cstdio>

namespace qv {

double TDBFValue::AsFloat() const {
  switch (Kind) {
    case vkInteger:
      return static_cast<double>(Int);
    case vkCurrency:
      return static_cast<double>(Int) / 10000.0;
    case vkFloat:
    case vkDate:
    case vkDateTime:
      return Float;
    case vkBoolean:
      return Bool ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

}  // namespace qv
