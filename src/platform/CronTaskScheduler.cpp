/*
 * Keeps scheduled tasks as blocks in a user's crontab, read with "crontab -l" and installed by
 * passing a temporary file to the crontab program. Refresh builds one TCronTaskItem per block
 * found, and each item holds the parsed block and the exact text it came from. Saving formats the
 * new block first, then reads the table again and replaces only that block, refusing when it was
 * deleted or changed since it was read. A new task is appended instead, and refused if its name
 * has appeared meanwhile. Running a task on demand, its status and its last run time all use the
 * task's run-record file.
 */
#include "platform/CronTaskScheduler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/CronTable.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/TaskRunRecord.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// An unset or empty variable gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// The program's error output when it wrote any, otherwise its exit code.
std::string Why(const TProcessResult& r, const std::string& program) {
  const std::string errors = Trim(r.Errors);
  if (!errors.empty()) return errors;
  return "\"" + program + "\" ended with exit code " + std::to_string(r.ExitCode);
}

// A file name of its own for a new task's run record: readable from the
// task name, unique by the time it was made.
std::string NewRecordFile(const std::string& folder, const std::string& name) {
  // Up to 40 characters of the name, with every character other than a letter, digit, '-' or '_'
  // replaced by '_'.
  std::string slug;
  for (unsigned char c : name) {
    if (slug.size() >= 40) break;
    slug += std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  }
  // Mixes the name, the clock and the process id byte by byte (xor, then multiply) into 64 bits.
  // The low 32 bits become eight hex digits, as in "name-1a2b3c4d.run".
  std::uint64_t hash = 1469598103934665603ULL;
  const std::string seed =
      name + "\n" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "\n" +
      std::to_string(::getpid());
  for (unsigned char c : seed) hash = (hash ^ c) * 1099511628211ULL;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%08llx.run", static_cast<unsigned long long>(hash & 0xFFFFFFFFULL));
  return folder + "/" + slug + suffix;
}

std::string HomeFolder() { return EnvOr("HOME", "/"); }

// False when the file cannot be opened or the read fails.
bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// QUORVANE_CRONTAB names the crontab program. QUORVANE_CRONTAB_USER, when set, selects whose table
// is used, through -u.
TCrontabSettings TCrontabSettings::FromEnvironment() {
  TCrontabSettings s;
  s.Program = EnvOr("QUORVANE_CRONTAB", "crontab");
  s.User = EnvOr("QUORVANE_CRONTAB_USER", "");
  s.RecordFolder = RoamingAppDataRoot() + "/Quorvane/Tasks";
  return s;
}

class TCronTaskItem : public TTaskItem {
 public:
  TCronTaskItem(TCronTaskScheduler& scheduler, const std::string& name, const std::string& blockText)
      : TTaskItem(name), Scheduler_(scheduler) {
    Load(blockText);
  }
  // A new task, not in the table yet.
  TCronTaskItem(TCronTaskScheduler& scheduler, const std::string& name) : TTaskItem(name), Scheduler_(scheduler) {
    // Only the record file name is chosen here; it reaches the table when the task is first saved.
    Saved_.RecordFile = NewRecordFile(scheduler.Settings().RecordFolder, name);
  }

  // A new task restarts from its unsaved definition. A saved one is read fresh from the table, and
  // that text becomes SavedBlock_, the base for the change check in Deactivate.
  void Activate() override {
    if (!Exists_) {
      Definition = Saved_.Definition;
      return;
    }
    const std::string table = Scheduler_.ReadTable();
    const auto blocks = FindCronBlocks(table);
    const TCronBlock* b = FindCronBlock(blocks, Name());
    if (!b) throw ETaskScheduler("The task \"" + Name() + "\" does not exist any more.");
    Load(table.substr(b->Begin, b->End - b->Begin));
  }

  // Without save, the edits are dropped by restoring the saved definition.
  void Deactivate(bool save) override {
    if (!save) {
      Definition = Saved_.Definition;
      return;
    }
    TCronTask task = Saved_;
    task.Definition = Definition;
    // Refused before the table is touched.
    const std::string block = FormatCronBlock(Name(), task, Scheduler_.Owner(), NowDateTime());

    // Read again right before writing: whatever changed meanwhile stays,
    // unless it is this very task.
    std::string table = Scheduler_.ReadTable();
    const auto blocks = FindCronBlocks(table);
    const TCronBlock* b = FindCronBlock(blocks, Name());
    if (Exists_) {
      if (!b)
        throw ETaskScheduler("The task \"" + Name() +
                             "\" was deleted by another program after it was opened; it was not saved.");
      // Compares bytes with the text read or written last; any difference, even outside the
      // fields, stops the save.
      if (table.compare(b->Begin, b->End - b->Begin, SavedBlock_) != 0)
        throw ETaskScheduler("The task \"" + Name() +
                             "\" was changed by another program after it was opened; open it again to see the "
                             "change. It was not saved.");
      table.replace(b->Begin, b->End - b->Begin, block);
    } else {
      // FindCronBlock ignores case, so a block whose name differs only in case also stops the new
      // task.
      if (b) throw ETaskScheduler("A task named \"" + b->Name + "\" already exists; it was not replaced.");
      // Ends the last line of the existing table so that the begin marker starts a line of its
      // own.
      if (!table.empty() && table.back() != '\n') table += '\n';
      table += block;
    }
    std::error_code ec;
    // Failure to create the record folder is ignored here.
    std::filesystem::create_directories(Scheduler_.Settings().RecordFolder, ec);
    Scheduler_.WriteTable(table);
    // The item now exists, and the block just written is the base for the next change check.
    Load(block);
  }

  // Builds the same command cron would run and starts it without waiting.
  void Run() override {
    if (!Exists_) throw ETaskScheduler("The task \"" + Name() + "\" is not saved yet.");
    if (!Saved_.Definition.Enabled()) throw ETaskScheduler("The task \"" + Name() + "\" is disabled.");
    if (!(Saved_.Definition.Settings & kSettingAllowDemandStart))
      throw ETaskScheduler("The task \"" + Name() + "\" may not be run on demand.");
    const std::string command = TaskShellCommand(Saved_.Definition, Saved_.RecordFile);
    std::error_code ec;
    std::filesystem::create_directories(Scheduler_.Settings().RecordFolder, ec);
    try {
      // Where cron would start it: in the home folder, through sh.
      StartDetached({"/bin/sh", "-c", command}, HomeFolder());
    } catch (const ETaskScheduler&) {
      // ETaskScheduler passes unchanged; any other Exception gets the task name added.
      throw;
    } catch (const Exception& e) {
      throw ETaskScheduler("Cannot run the task \"" + Name() + "\": " + e.Message());
    }
  }

  bool Exists() const override { return Exists_; }

  // Order matters: a running record wins over disabled or unscheduled, and a record that started
  // but neither finished nor is running counts as terminated.
  TTaskStatus Status() const override {
    if (!Exists_) return TTaskStatus::HasNotRun;
    if (!Saved_.TriggersValid) return TTaskStatus::NoValidTriggers;
    const TRunRecord record = ReadRunRecord(Saved_.RecordFile);
    if (IsRunning(record)) return TTaskStatus::Running;
    const TTaskDefinition& def = Saved_.Definition;
    if (!def.Enabled()) return TTaskStatus::Disabled;
    if (def.Triggers.empty()) return TTaskStatus::NotScheduled;
    if (record.Exists && !record.Finished) return TTaskStatus::Terminated;
    bool onlyTimes = true;
    for (const auto& t : def.Triggers) onlyTimes = onlyTimes && IsTimeTrigger(t.Kind);
    // A zero next run time means no more runs only when every trigger is a time trigger; an
    // @reboot trigger may still fire.
    if (onlyTimes && qv::NextRunTime(def.Triggers, NowDateTime()) == 0) return TTaskStatus::NoMoreRuns;
    if (!record.Exists) return TTaskStatus::HasNotRun;
    return TTaskStatus::Ready;
  }

  TDateTime MostRecentRunTime() const override {
    const TRunRecord record = ReadRunRecord(Saved_.RecordFile);
    // 0 when the task has never run.
    return record.Exists ? UnixTimeToDateTime(record.Started) : 0;
  }

 private:
  void Load(const std::string& blockText) {
    Saved_ = ParseCronBlock(blockText);
    SavedBlock_ = blockText;
    Definition = Saved_.Definition;
    Exists_ = true;
  }

  TCronTaskScheduler& Scheduler_;
  bool Exists_ = false;
  std::string SavedBlock_;  // the block as last read or written, to see changes by others
  TCronTask Saved_;
};

TCronTaskScheduler::TCronTaskScheduler(TCrontabSettings settings) : Settings_(std::move(settings)) {
  // Without a chosen user, the table is the current user's, and Owner_ holds the name used for the
  // account check in FormatCronBlock.
  Owner_ = Settings_.User.empty() ? CurrentUserName() : Settings_.User;
}

TCronTaskScheduler::~TCronTaskScheduler() = default;

// The program, then -u and the user when set, then the single argument: "-l", "-e" or the file to
// install.
std::vector<std::string> TCronTaskScheduler::Command(const std::string& argument) const {
  std::vector<std::string> argv{Settings_.Program};
  if (!Settings_.User.empty()) {
    argv.push_back("-u");
    argv.push_back(Settings_.User);
  }
  argv.push_back(argument);
  return argv;
}

std::string TCronTaskScheduler::ReadTable() const {
  TProcessResult r;
  try {
    r = RunProcess(Command("-l"));
  } catch (const Exception& e) {
    throw ETaskScheduler("Cannot read the crontab: " + e.Message());
  }
  if (r.ExitCode == 0) {
    // Some crontab programs list a carriage return or backspace as the text
    // "\r" or "\b"; such a table is read again byte for byte, so that what is
    // written back is what was there.
    if (r.Output.find("\\r") != std::string::npos || r.Output.find("\\b") != std::string::npos)
      return ReadTableBytes();
    return r.Output;
  }
  // A failure whose error output starts with "no crontab for " means the user has no table yet,
  // and it is read as empty.
  if (r.Errors.rfind("no crontab for ", 0) == 0) return "";
  throw ETaskScheduler("Cannot read the crontab: " + Why(r, Settings_.Program));
}

// "crontab -e" hands the editor the table as it is; an editor that only
// copies the file changes nothing, so nothing is installed.
std::string TCronTaskScheduler::ReadTableBytes() const {
  // The "editor" is cp, which copies the file crontab -e hands it into a private temporary folder.
  // The copy is looked for as "crontab" in that folder; if it is not there, reading fails with an
  // error.
  std::string folder = EnvOr("TMPDIR", "/tmp") + "/quorvane-crontab-XXXXXX";
  if (!::mkdtemp(folder.data()))
    throw ETaskScheduler(std::string("Cannot read the crontab: cannot create a temporary folder: ") +
                         std::strerror(errno));
  const std::string editor = "cp --target-directory=" + ShellQuote(folder);
  TProcessResult r;
  try {
    // Both VISUAL and EDITOR are set, so the copy happens whichever of them crontab consults.
    r = RunProcess(Command("-e"), {"VISUAL=" + editor, "EDITOR=" + editor});
  } catch (const Exception& e) {
    std::filesystem::remove_all(folder);
    throw ETaskScheduler("Cannot read the crontab: " + e.Message());
  }
  const std::string copy = folder + "/crontab";
  std::string bytes;
  const bool copied = r.ExitCode == 0 && ReadWholeFile(copy, bytes);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (!copied) throw ETaskScheduler("Cannot read the crontab: " + Why(r, Settings_.Program));
  return bytes;
}

// Writes the text to a private temporary file, retrying interrupted and partial writes, then
// installs it with "crontab file". The temporary file is removed on every path once it exists.
void TCronTaskScheduler::WriteTable(const std::string& text) const {
  const std::string kept = "Cannot write the crontab; it is left as it was: ";
  std::string path = EnvOr("TMPDIR", "/tmp") + "/quorvane-crontab-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw ETaskScheduler(kept + "cannot create a temporary file: " + std::strerror(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw ETaskScheduler(kept + "cannot write \"" + path + "\": " + std::strerror(e));
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  TProcessResult r;
  try {
    r = RunProcess(Command(path));
  } catch (const Exception& e) {
    ::unlink(path.c_str());
    throw ETaskScheduler(kept + e.Message());
  }
  ::unlink(path.c_str());
  if (r.ExitCode != 0) throw ETaskScheduler(kept + Why(r, Settings_.Program));
}

// Items are rebuilt from one read of the table; any reference obtained from Item before the
// refresh is gone after it.
void TCronTaskScheduler::Refresh() {
  Items_.clear();
  const std::string table = ReadTable();
  for (const auto& b : FindCronBlocks(table))
    Items_.push_back(std::make_unique<TCronTaskItem>(*this, b.Name, table.substr(b.Begin, b.End - b.Begin)));
}

std::size_t TCronTaskScheduler::Count() const { return Items_.size(); }

TTaskItem& TCronTaskScheduler::Item(std::size_t index) { return *Items_.at(index); }

std::string TCronTaskScheduler::TargetComputer() const {
  char name[256] = {};
  // gethostname gets one byte less than the zeroed buffer, so the last byte always ends the name.
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::unique_ptr<TTaskItem> TCronTaskScheduler::CreateItem(const std::string& name) {
  // The name and its absence (case ignored) are checked now; Deactivate checks again right before
  // writing.
  CheckTaskName(name);
  const std::string table = ReadTable();
  const auto blocks = FindCronBlocks(table);
  if (const TCronBlock* b = FindCronBlock(blocks, name))
    throw ETaskScheduler("A task named \"" + b->Name + "\" already exists.");
  return std::make_unique<TCronTaskItem>(*this, name);
}

std::unique_ptr<TTaskItem> TCronTaskScheduler::ActivateItem(const std::string& name) {
  const std::string table = ReadTable();
  const auto blocks = FindCronBlocks(table);
  const TCronBlock* b = FindCronBlock(blocks, name);
  // nullptr when there is no such task. Otherwise the item takes the name as written in the table.
  if (!b) return nullptr;
  return std::make_unique<TCronTaskItem>(*this, b->Name, table.substr(b->Begin, b->End - b->Begin));
}

void TCronTaskScheduler::DeleteTask(const std::string& name) {
  std::string table = ReadTable();
  const auto blocks = FindCronBlocks(table);
  const TCronBlock* b = FindCronBlock(blocks, name);
  if (!b) throw ETaskScheduler("The task \"" + name + "\" does not exist.");
  // The record file name is taken from the block before the block is erased.
  const std::string record = ParseCronBlock(table.substr(b->Begin, b->End - b->Begin)).RecordFile;
  table.erase(b->Begin, b->End - b->Begin);
  WriteTable(table);
  // Only a record file of ours: the path comes from a table anyone may edit.
  namespace fs = std::filesystem;
  const fs::path path(record);
  std::error_code ec;
  // Only a ".run" file directly in the record folder is removed. equivalent reports errors through
  // ec and then returns false, so nothing is removed.
  if (!record.empty() && path.extension() == ".run" &&
      fs::equivalent(path.parent_path(), fs::path(Settings_.RecordFolder), ec))
    fs::remove(path, ec);
}

}  // namespace qv
