#pragma once
// The data-access connection: a provider name, the database, the login and the
// provider's options by name. Connect creates the provider registered under the
// name (platform/DataAccess.h) and hands it the parameters.
#include <memory>
#include <mutex>
#include <string>

#include "platform/DataAccess.h"

namespace qv {

class TDAConnection {
 public:
  TDAConnection() = default;
  ~TDAConnection();

  std::string ProviderName;
  std::string Database;
  std::string Username;
  std::string Password;

  // Options by name, compared case-insensitively.
  void SetOption(const std::string& name, const std::string& value);
  std::string Option(const std::string& name, const std::string& def = "") const;
  const TDAOptions& Options() const { return Options_; }

  void Connect();
  void Disconnect();
  bool Connected() const;
  // The connected provider; throws "Connection is not active" when disconnected.
  TDAProvider& Provider();
  // The database as the provider reports it while connected, else Database.
  std::string ActiveDatabase() const;
  std::string ServerVersion() const;

  // Held while a statement, a batch of rows or a metadata request uses the
  // provider, so a window's worker thread and the window thread take turns.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(Mutex_); }
  // Stops the statement another thread is running (it fails with "interrupted");
  // does not wait for the lock.
  void Interrupt();

 private:
  mutable std::recursive_mutex Mutex_;
  TDAOptions Options_;
  std::unique_ptr<TDAProvider> Provider_;
};

}  // namespace qv
