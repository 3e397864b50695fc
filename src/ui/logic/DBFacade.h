#pragma once
// The main window's logon front over the source database factory.
#include <string>

namespace qv {

class TDBObjectFactory;

class TDBFacade {
 public:
  explicit TDBFacade(TDBObjectFactory* factory) : Factory_(factory) {}
  TDBObjectFactory* Factory() const { return Factory_; }
  // Closes any open connection, shows the logon dialog and lets the settings
  // finish; true when the connection is open afterwards.
  bool Logon();
  // True when the connection is closed afterwards.
  bool Logoff();
  bool Connected() const;
  // The catalogue's one-line description of the open database.
  std::string Description() const;

 private:
  TDBObjectFactory* Factory_;
};

}  // namespace qv
