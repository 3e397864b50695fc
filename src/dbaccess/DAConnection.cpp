/*
 * Holds a provider only while connected. Connect builds a fresh provider and keeps it only after
 * its Connect succeeds. Disconnect releases the provider before telling it to disconnect. The
 * other calls read from the provider only when one is present.
 */
#include "dbaccess/DAConnection.h"

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

TDAConnection::~TDAConnection() {
  try {
    Disconnect();
  } catch (...) {
    // Closing at destruction must not throw; the provider's files are closed by its destructor.
  }
}

void TDAConnection::SetOption(const std::string& name, const std::string& value) {
  // A case-insensitive linear search, so setting "USER" updates an existing "user" entry, keeping
  // the first spelling instead of adding a second key.
  for (auto& [k, v] : Options_)
    if (SameText(k, name)) {
      v = value;
      return;
    }
  Options_[name] = value;
}

std::string TDAConnection::Option(const std::string& name, const std::string& def) const {
  for (const auto& [k, v] : Options_)
    if (SameText(k, name)) return v;
  return def;
}

void TDAConnection::Connect() {
  if (Connected()) return;
  auto provider = CreateDAProvider(ProviderName);
  provider->Connect(TDAConnectParams{Database, Username, Password, Options_});
  // Stored only after Connect returns, so a failing connect throws with Provider_ still empty.
  Provider_ = std::move(provider);
}

void TDAConnection::Disconnect() {
  if (!Provider_) return;
  // Moving the provider out first leaves Provider_ empty even if Disconnect throws; the provider
  // is destroyed when this call ends.
  auto provider = std::move(Provider_);
  provider->Disconnect();
}

void TDAConnection::Interrupt() {
  if (Provider_) Provider_->Interrupt();
}

bool TDAConnection::Connected() const { return Provider_ && Provider_->Connected(); }

TDAProvider& TDAConnection::Provider() {
  if (!Connected()) throw Exception("Connection is not active");
  return *Provider_;
}

std::string TDAConnection::ActiveDatabase() const { return Connected() ? Provider_->Database() : Database; }

std::string TDAConnection::ServerVersion() const { return Connected() ? Provider_->ServerVersion() : ""; }

}  // namespace qv
