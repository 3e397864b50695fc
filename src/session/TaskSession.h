#pragma once
// The file side of a session: its file name, the filter, extension and INI
// section of its kind, and the kind's recent-file list. TConvertSession adds the
// models.
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "platform/MruList.h"
#include "session/SessionFileSetting.h"

namespace qv {

// Registry key under which every kind keeps its recent-file list.
extern const char* const kSessionMruRoot;  // "Software\Halvick\Quorvane\"

class TTaskSession : public TObject {
 public:
  TTaskSession();
  ~TTaskSession() override;

  std::unique_ptr<TMruList> Mru;
  std::string Filter;
  std::string DefaultExt;
  std::string Section;
  std::string FileName;

  // Keeps the previous file as FileName + ".bak" and puts the file at the top of
  // the recent list; derived sessions then write their models.
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool SameAs(const TTaskSession& other) const;
  virtual void SaveModels(const std::string& fileName);
  virtual bool IsEmpty() const;
  // A new, empty session of the same kind.
  virtual std::unique_ptr<TTaskSession> Clone() const;
  virtual void Description(std::string& text) const;

  void ApplyFileSetting(const TSessionFileSetting& setting);
  const TSessionFileSetting& FileSetting() const { return Setting_; }

 protected:
  // Adds FileName to the recent list of the kind (no list before a kind is applied).
  void AddToMru();

 private:
  TSessionFileSetting Setting_;
};

// Copies fileName to fileName + ".bak" when it exists, replacing an older copy.
// Throws EInOutError when the copy fails, so a save never goes ahead unguarded.
void KeepBackupCopy(const std::string& fileName);

}  // namespace qv
