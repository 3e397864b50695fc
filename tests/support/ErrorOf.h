#pragma once
// The message of the exception a piece of code raises, to compare whole.
#include <functional>
#include <string>

#include "platform/Exception.h"

namespace qvtest {

// The message, or "(no error)" when nothing was raised.
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const qv::Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

}  // namespace qvtest
