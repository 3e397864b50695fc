/*
 * Keeps a session's file side: the current file name, plus the file filter, default extension and
 * INI section of its kind. It also holds a recent-file list opened under the kind's registry key.
 * ApplyFileSetting sets the kind. Saving first copies the old file aside, and both saving and
 * loading record the name in the recent list.
 */
#include "session/TaskSession.h"

#include <filesystem>

#include "base/Log.h"

namespace qv {

const char* const kSessionMruRoot = "Software\\Halvick\\Quorvane\\";

// Starts with an empty-keyed list so Mru is never null before a kind is applied.
TTaskSession::TTaskSession() : Mru(std::make_unique<TMruList>(std::string())) {}

TTaskSession::~TTaskSession() = default;

void KeepBackupCopy(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A missing file is no error: there is nothing to back up.
  if (!fs::is_regular_file(fs::u8path(fileName), ec)) return;
  fs::copy_file(fs::u8path(fileName), fs::u8path(fileName + ".bak"), fs::copy_options::overwrite_existing, ec);
  if (ec) throw EInOutError("Can not copy " + fileName + " to " + fileName + ".bak: " + ec.message());
}

void TTaskSession::AddToMru() {
  // A session without a kind has no list to add to.
  if (Setting_.MruKey.empty() || FileName.empty()) return;
  Mru->Add(FileName);
}

void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = fileName;
  KeepBackupCopy(FileName);
  AddToMru();
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  AddToMru();
}

bool TTaskSession::SameAs(const TTaskSession& other) const { return ClassName() == other.ClassName(); }

void TTaskSession::SaveModels(const std::string& /*fileName*/) {}

bool TTaskSession::IsEmpty() const { return FileName.empty(); }

std::unique_ptr<TTaskSession> TTaskSession::Clone() const {
  // Only the file setting is copied; FileName stays empty, so the copy reports IsEmpty.
  auto copy = std::make_unique<TTaskSession>();
  copy->ApplyFileSetting(Setting_);
  return copy;
}

void TTaskSession::Description(std::string& text) const { text.clear(); }

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
  Setting_ = setting;
  Mru = std::make_unique<TMruList>(kSessionMruRoot + setting.MruKey);
  Filter = setting.Filter;
  DefaultExt = setting.DefaultExt;
  Section = setting.Section;
}

}  // namespace qv
