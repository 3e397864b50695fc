#pragma once
// Sessions over a DBF folder written in the test and logged on as the source
// database; the registry (recent-file lists) goes to a private file store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/Files.h"
#include "../dbaccess/DbfFixture.h"
#include "SavedFactories.h"
#include "base/GlobalStore.h"
#include "base/MyIniFile.h"
#include "formats/ConvertFormatClasses.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionClasses.h"
#include "session/SessionObjectFactory.h"

namespace qvtest {

// One registry file for the whole run, so the process-wide store never points
// into a folder a finished test removed.
inline const std::string& SessionRegistryFile() {
  static TempDir dir;
  static const std::string file = dir.File("registry.ini");
  return file;
}

struct SessionFolder : ::testing::Test {
  void SetUp() override {
    qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(SessionRegistryFile()));
    qv::RegisterDBAccessClasses();
    qv::RegisterConvertFormatClasses();
    qv::RegisterSessionClasses();
    WriteDBase3(dir.File("customers.dbf"), {{"ID", 'N', 5, 0}, {"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}},
                {{"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "Cid", "Lima"}});
    WriteDBase3(dir.File("orders.dbf"), {{"NO", 'N', 4, 0}, {"AMOUNT", 'N', 8, 2}, {"SHIPPED", 'D', 8, 0}},
                {{"10", "1.50", "20200131"}, {"11", "2.25", "20211231"}});
    WriteDBase3(dir.File("notes.dbf"), {{"TXT", 'C', 6, 0}}, {{"a"}, {"b"}});
    dbFactory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    ASSERT_TRUE(dbFactory->DBLogon().LogonFromStrings({"dbf_database=" + dir.Path().string()}));
    convertFactory = std::make_unique<qv::TDBConvertObjectFactory>(&dbFactory->Connection());
    factory = std::make_unique<qv::TMarrowbySessionObjectFactory>();
    qv::GSourceDBFactory = dbFactory.get();
    qv::GSourceConvertFactory = convertFactory.get();
    qv::GSessionObjectFactory = factory.get();
  }
  std::unique_ptr<qv::TConvertSession> NewSession(const std::string& kind) {
    return factory->NewSession(qv::TConvertTypeOptions(kind));
  }
  std::unique_ptr<qv::TConvertSession> Load(const std::string& fileName) {
    auto session = factory->LoadSession(fileName);
    auto* typed = dynamic_cast<qv::TConvertSession*>(session.get());
    if (!typed) throw qv::Exception("not a conversion session");
    session.release();
    return std::unique_ptr<qv::TConvertSession>(typed);
  }
  // A session file from its text.
  std::string File(const std::string& name, const std::string& text) {
    const std::string f = dir.File(name);
    WriteAll(f, text);
    return f;
  }

  TempDir dir;
  std::unique_ptr<qv::TDBObjectFactory> dbFactory;
  std::unique_ptr<qv::TDBConvertObjectFactory> convertFactory;
  std::unique_ptr<qv::TMarrowbySessionObjectFactory> factory;
  qvtest::SavedFactories saved;
};

// The key names of one section in file order.
inline std::vector<std::string> SectionKeys(const std::string& fileName, const std::string& section) {
  return qv::TMyIniFile(fileName).ReadSection(section);
}

}  // namespace qvtest
