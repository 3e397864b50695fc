// Session files: the input is a session file's text, loaded through the
// session object factory as a command-line run would, with a DBF folder (one
// small table) logged on as the source database. Home, settings and registry
// live in a scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "base/GlobalStore.h"
#include "formats/ConvertFormatClasses.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "session/SessionClasses.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

namespace {

// A dBase III table CUSTOMERS (ID N 5, NAME C 10) with one record.
std::string SmallTable() {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 120;
  h[2] = 1;
  h[3] = 1;
  h[4] = 1;  // one record
  const int headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 5 + 10;
  h[8] = static_cast<char>(headerLength & 0xFF);
  h[9] = static_cast<char>(headerLength >> 8);
  h[10] = static_cast<char>(recordLength);
  auto field = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::string(name).size(), name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  return h + field("ID", 'N', 5) + field("NAME", 'C', 10) + "\r" + "     1Ann       " + "\x1A";
}

struct Environment {
  std::unique_ptr<qv::TDBObjectFactory> DB;
  std::unique_ptr<qv::TDBConvertObjectFactory> Convert;
  std::unique_ptr<qv::TMarrowbySessionObjectFactory> Sessions;
};

Environment& Setup() {
  static Environment env = [] {
    Environment e;
    const std::string home = (qvfuzz::ScratchFolder::Path() / "home").string();
    std::filesystem::create_directories(home);
    ::setenv("QUORVANE_HOME", home.c_str(), 1);
    qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(home + "/registry.ini"));
    qv::RegisterDBAccessClasses();
    qv::RegisterConvertFormatClasses();
    qv::RegisterSessionClasses();
    const std::string data = (qvfuzz::ScratchFolder::Path() / "data").string();
    std::filesystem::create_directories(data);
    qvfuzz::WriteScratchFile("data/customers.dbf", SmallTable());
    e.DB = std::make_unique<qv::TDBObjectFactory>("Dbf");
    e.DB->DBLogon().LogonFromStrings({"dbf_database=" + data});
    e.Convert = std::make_unique<qv::TDBConvertObjectFactory>(&e.DB->Connection());
    e.Sessions = std::make_unique<qv::TMarrowbySessionObjectFactory>();
    qv::GSourceDBFactory = e.DB.get();
    qv::GSourceConvertFactory = e.Convert.get();
    qv::GSessionObjectFactory = e.Sessions.get();
    return e;
  }();
  return env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::QuietLog();
  Environment& env = Setup();
  const std::string file =
      qvfuzz::WriteScratchFile("session.uld", std::string(reinterpret_cast<const char*>(data), size));
  try {
    auto session = env.Sessions->LoadSession(file);
  } catch (const qv::Exception&) {
    // A session file that cannot be loaded ends in a message.
  }
  return 0;
}
