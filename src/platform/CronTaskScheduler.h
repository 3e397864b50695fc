#pragma once
// The task scheduler over the user's crontab, read with "crontab -l" and
// written whole with "crontab FILE" (blocks as in CronTable.h).
#include <memory>
#include <string>
#include <vector>

#include "platform/TaskScheduler.h"

namespace qv {

struct TCrontabSettings {
  // The crontab program; QUORVANE_CRONTAB, else "crontab" from PATH.
  std::string Program;
  // Whose crontab ("crontab -u"); QUORVANE_CRONTAB_USER, else the current user's.
  std::string User;
  // Where the run-record files of new tasks go.
  std::string RecordFolder;

  static TCrontabSettings FromEnvironment();
};

class TCronTaskItem;

class TCronTaskScheduler : public TTaskScheduler {
 public:
  explicit TCronTaskScheduler(TCrontabSettings settings = TCrontabSettings::FromEnvironment());
  ~TCronTaskScheduler() override;

  void Refresh() override;
  std::size_t Count() const override;
  TTaskItem& Item(std::size_t index) override;
  std::string TargetComputer() const override;
  bool NewerGeneration() const override { return true; }
  std::unique_ptr<TTaskItem> CreateItem(const std::string& name) override;
  std::unique_ptr<TTaskItem> ActivateItem(const std::string& name) override;
  void DeleteTask(const std::string& name) override;

  // The table as crontab lists it; empty when the user has none.
  std::string ReadTable() const;
  // Installs text as the whole table; on failure the old table stays and the
  // message says why.
  void WriteTable(const std::string& text) const;
  // The user whose crontab this is: the user tasks run as.
  const std::string& Owner() const { return Owner_; }
  const TCrontabSettings& Settings() const { return Settings_; }

 private:
  friend class TCronTaskItem;
  std::vector<std::string> Command(const std::string& argument) const;
  std::string ReadTableBytes() const;

  TCrontabSettings Settings_;
  std::string Owner_;
  std::vector<std::unique_ptr<TCronTaskItem>> Items_;
};

}  // namespace qv
