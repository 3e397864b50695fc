#include <gtest/gtest.h>

#include <string>

#include "base/GlobalStore.h"
#include "platform/Exception.h"

namespace {

// What reading an unset entry raises, or "" when it raised nothing.
template <class T>
std::string ErrorOfReading(const qv::TGlobalRef<T>& entry) {
  try {
    (void)entry.operator->();
  } catch (const qv::Exception& e) {
    return e.what();
  }
  return "";
}

TEST(GlobalStore, AnUnsetEntryIsAnErrorNamingIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"GSessionObjectFactory", ErrorOfReading(qv::GSessionObjectFactory)},
      {"GConvertTypeOptions", ErrorOfReading(qv::GConvertTypeOptions)},
      {"GSourceDBFactory", ErrorOfReading(qv::GSourceDBFactory)},
      {"GTargetDBFactory", ErrorOfReading(qv::GTargetDBFactory)},
      {"GSourceConvertFactory", ErrorOfReading(qv::GSourceConvertFactory)},
      {"GTargetConvertFactory", ErrorOfReading(qv::GTargetConvertFactory)},
  };
  for (const auto& [name, error] : cases) {
    EXPECT_EQ(error.rfind(name + " is not set", 0), 0u) << name << ": " << error;
  }
}

}  // namespace
