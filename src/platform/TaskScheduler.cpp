/*
 * Holds the scheduler-independent parts of the task interface. These are memberwise equality of
 * actions, time properties and definitions, and lookup of a definition's first Exec action with
 * its field shortcuts. It also has the TTaskItem defaults, the factory returning a
 * TCronTaskScheduler, and queries about the effective user.
 */
#include "platform/TaskScheduler.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/CronTaskScheduler.h"

namespace qv {

bool TTaskAction::operator==(const TTaskAction& o) const {
  return Kind == o.Kind && Path == o.Path && Arguments == o.Arguments && WorkingDirectory == o.WorkingDirectory &&
         From == o.From && To == o.To && Subject == o.Subject && Server == o.Server && Attachment == o.Attachment &&
         Body == o.Body && Title == o.Title && MessageBody == o.MessageBody;
}

bool TTaskTimeProperties::operator==(const TTaskTimeProperties& o) const {
  return ExecutionTimeLimit == o.ExecutionTimeLimit && RestartInterval == o.RestartInterval &&
         RestartCount == o.RestartCount && DeleteExpiredTaskAfter == o.DeleteExpiredTaskAfter &&
         IdleDuration == o.IdleDuration && IdleWaitTimeout == o.IdleWaitTimeout;
}

bool TTaskDefinition::operator==(const TTaskDefinition& o) const {
  return Actions == o.Actions && Triggers == o.Triggers && Comment == o.Comment && Creator == o.Creator &&
         AccountName == o.AccountName && Flags == o.Flags && Settings == o.Settings && Priority == o.Priority &&
         IdleMinutes == o.IdleMinutes && IdleDeadlineMinutes == o.IdleDeadlineMinutes &&
         TimeProperties == o.TimeProperties && RunWithHighestPrivileges == o.RunWithHighestPrivileges &&
         Data == o.Data;
}

const TTaskAction* TTaskDefinition::ExecAction() const {
  for (const auto& a : Actions)
    if (a.Kind == TTaskActionKind::Exec) return &a;
  return nullptr;
}

TTaskAction& TTaskDefinition::MakeExecAction() {
  for (auto& a : Actions)
    if (a.Kind == TTaskActionKind::Exec) return a;
  // A default TTaskAction has Kind Exec; inserting at the front moves the other actions, so
  // pointers or references into Actions taken earlier no longer hold.
  Actions.insert(Actions.begin(), TTaskAction{});
  return Actions.front();
}

std::string TTaskDefinition::ApplicationName() const { return ExecAction() ? ExecAction()->Path : ""; }
std::string TTaskDefinition::Parameters() const { return ExecAction() ? ExecAction()->Arguments : ""; }
std::string TTaskDefinition::WorkingDirectory() const { return ExecAction() ? ExecAction()->WorkingDirectory : ""; }

// Both must agree: a task with kSettingEnabled set but kTaskDisabled also set counts as disabled.
bool TTaskDefinition::Enabled() const { return !(Flags & kTaskDisabled) && (Settings & kSettingEnabled); }

void TTaskItem::SetAccountInformation(const std::string& userName, const std::string& password) {
  (void)password;
  Definition.AccountName = userName;
}

TDateTime TTaskItem::NextRunTime() const {
  // A disabled task gives 0, the same as triggers without a next start.
  if (!Definition.Enabled()) return 0;
  return qv::NextRunTime(Definition.Triggers, NowDateTime());
}

std::unique_ptr<TTaskScheduler> NewTaskScheduler() { return std::make_unique<TCronTaskScheduler>(); }

std::string CurrentUserName() {
  passwd pw{};
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r can succeed yet leave found null when the uid has no entry; either failure falls
  // back to USER, and to an empty name when that is unset too.
  if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

// Only an effective uid of 0 counts as an administrator.
bool IsUserAnAdmin() { return ::geteuid() == 0; }

}  // namespace qv
