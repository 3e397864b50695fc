#pragma once
// Scheduled tasks: the operations the task dialogs call. The platform's
// scheduler sits behind this interface (NewTaskScheduler); nothing here
// tells how it keeps the tasks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/TaskTrigger.h"

namespace qv {

// A scheduler refused or failed an operation; the message is for the user.
class ETaskScheduler : public Exception {
 public:
  using Exception::Exception;
};

// In this order, so a table of texts can be indexed by the value.
enum class TTaskStatus {
  Ready,
  Running,
  Disabled,
  HasNotRun,
  NoMoreRuns,
  NotScheduled,
  Terminated,
  NoValidTriggers,
  Unknown,
  Queued,
};

// Bit i of TTaskDefinition::Flags, the older settings list in its order.
enum : std::uint32_t {
  kTaskInteractive = 1u << 0,
  kTaskDeleteWhenDone = 1u << 1,
  kTaskDisabled = 1u << 2,
  kTaskHidden = 1u << 3,
  kTaskRunOnlyIfLoggedOn = 1u << 4,
  kTaskStartOnlyIfIdle = 1u << 5,
  kTaskSystemRequired = 1u << 6,
  kTaskKillOnIdleEnd = 1u << 7,
  kTaskRestartOnIdleResume = 1u << 8,
  kTaskDontStartIfOnBatteries = 1u << 9,
  kTaskKillIfGoingOnBatteries = 1u << 10,
  kTaskRunIfConnectedToInternet = 1u << 11,
};

// Bit i of TTaskDefinition::Settings, the newer settings list in its order.
enum : std::uint32_t {
  kSettingAllowDemandStart = 1u << 0,
  kSettingAllowHardTerminate = 1u << 1,
  kSettingStartOnAcPowerOnly = 1u << 2,
  kSettingStopOnBatteries = 1u << 3,
  kSettingEnabled = 1u << 4,
  kSettingHidden = 1u << 5,
  kSettingRunOnlyIfIdle = 1u << 6,
  kSettingStopOnIdleEnd = 1u << 7,
  kSettingRestartOnIdle = 1u << 8,
  kSettingRunOnlyIfNetworkAvailable = 1u << 9,
  kSettingStartWhenAvailable = 1u << 10,
  kSettingWakeToRun = 1u << 11,
  kSettingRunOnlyWhenLoggedOn = 1u << 12,
};
constexpr std::uint32_t kDefaultSettings = kSettingAllowDemandStart | kSettingAllowHardTerminate |
                                           kSettingStartOnAcPowerOnly | kSettingStopOnBatteries |
                                           kSettingEnabled | kSettingStopOnIdleEnd;

enum class TTaskActionKind { Exec, Email, Message };

struct TTaskAction {
  TTaskActionKind Kind = TTaskActionKind::Exec;
  // Exec: the program, its parameters as one line typed the Windows way
  // (blanks separate, double quotes group), and the folder it starts in.
  std::string Path;
  std::string Arguments;
  std::string WorkingDirectory;
  // Email.
  std::string From, To, Subject, Server, Attachment, Body;
  // Message.
  std::string Title, MessageBody;

  bool operator==(const TTaskAction& other) const;
};

// The newer settings' durations as ISO 8601 texts ("PT12H", "P90D"); the
// restart count is a plain number. Empty means not set.
struct TTaskTimeProperties {
  std::string ExecutionTimeLimit;
  std::string RestartInterval;
  std::string RestartCount;
  std::string DeleteExpiredTaskAfter;
  std::string IdleDuration;
  std::string IdleWaitTimeout;

  bool operator==(const TTaskTimeProperties& other) const;
};

// Everything a task keeps. A scheduler stores every field; what it cannot
// carry out it refuses when the task is saved (see its README).
struct TTaskDefinition {
  std::vector<TTaskAction> Actions;
  std::vector<TTaskTrigger> Triggers;
  std::string Comment;
  std::string Creator;
  std::string AccountName;  // empty: the system account
  std::uint32_t Flags = 0;  // kTask... bits
  std::uint32_t Settings = kDefaultSettings;
  int Priority = 1;  // 0 idle, 1 normal, 2 high, 3 real time
  int IdleMinutes = 10;
  int IdleDeadlineMinutes = 60;
  TTaskTimeProperties TimeProperties;
  bool RunWithHighestPrivileges = false;
  std::string Data;  // bytes kept for the caller

  // The first "run application" action, or none.
  const TTaskAction* ExecAction() const;
  // The first "run application" action, made first in the list when missing.
  TTaskAction& MakeExecAction();
  // Shortcuts to that action's fields (empty texts without one).
  std::string ApplicationName() const;
  std::string Parameters() const;
  std::string WorkingDirectory() const;
  // Neither the older Disabled flag nor a cleared Enabled setting.
  bool Enabled() const;

  bool operator==(const TTaskDefinition& other) const;
  bool operator!=(const TTaskDefinition& other) const { return !(*this == other); }
};

// One task. Items handed out by a scheduler stay valid until its next
// Refresh (list items) or for as long as the caller keeps them (CreateItem,
// ActivateItem); the scheduler must outlive them.
class TTaskItem {
 public:
  virtual ~TTaskItem() = default;
  TTaskItem(const TTaskItem&) = delete;
  TTaskItem& operator=(const TTaskItem&) = delete;

  const std::string& Name() const { return Name_; }
  // Edited by the dialogs; written by Deactivate(true).
  TTaskDefinition Definition;

  // Reads the task again from the scheduler, dropping unsaved changes.
  virtual void Activate() = 0;
  // Saving writes Definition as the task (creating it for a new item);
  // otherwise unsaved changes are dropped.
  virtual void Deactivate(bool save) = 0;
  // Starts the saved task now, without waiting for it.
  virtual void Run() = 0;
  // The account name and its password; schedulers that need no password
  // do not keep it.
  virtual void SetAccountInformation(const std::string& userName, const std::string& password);

  // False for a new item until it is saved.
  virtual bool Exists() const = 0;
  virtual TTaskStatus Status() const = 0;
  // The next start by Definition's triggers (0: none).
  virtual TDateTime NextRunTime() const;
  // The start of the most recent run (0: never).
  virtual TDateTime MostRecentRunTime() const = 0;
  // The description of Definition's triggers.
  std::string TriggerText() const { return TriggersText(Definition.Triggers); }

 protected:
  explicit TTaskItem(std::string name) : Name_(std::move(name)) {}

 private:
  std::string Name_;
};

class TTaskScheduler {
 public:
  virtual ~TTaskScheduler() = default;

  // Reads the tasks again; list items from before are gone.
  virtual void Refresh() = 0;
  virtual std::size_t Count() const = 0;
  virtual TTaskItem& Item(std::size_t index) = 0;
  // The name of the computer whose tasks these are.
  virtual std::string TargetComputer() const = 0;
  // True when the scheduler offers the newer interface (actions, the newer
  // settings and time properties, highest privileges).
  virtual bool NewerGeneration() const = 0;
  // The dialogs may set this to use only the older interface.
  bool OlderInterfaceOnly = false;

  // A new, unsaved task; throws when the name is not allowed or taken.
  virtual std::unique_ptr<TTaskItem> CreateItem(const std::string& name) = 0;
  // The task of that name (names compare without regard to ASCII case), or
  // none when there is no such task.
  virtual std::unique_ptr<TTaskItem> ActivateItem(const std::string& name) = 0;
  // Throws when there is no such task or it cannot be deleted.
  virtual void DeleteTask(const std::string& name) = 0;
};

// The scheduler of this platform.
std::unique_ptr<TTaskScheduler> NewTaskScheduler();

// The user the program runs as, and whether that user may act for others
// (an administrator).
std::string CurrentUserName();
bool IsUserAnAdmin();

}  // namespace qv
