/*
 * Checks that reading a global store entry that has not been set raises an error whose message
 * starts with the entry's own name.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/ErrorOf.h"
#include "base/GlobalStore.h"
#include "platform/Exception.h"

namespace {

// What reading an entry raises.
template <class T>
std::string ErrorOfReading(const qv::TGlobalRef<T>& entry) {
  // operator-> is the read; its pointer is thrown away because only the raised message matters.
  return qvtest::ErrorOf([&] { (void)entry.operator->(); });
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
    // rfind at position 0 is a prefix test, so the message may go on after "is not set".
    EXPECT_EQ(error.rfind(name + " is not set", 0), 0u) << name << ": " << error;
  }
}

}  // namespace
