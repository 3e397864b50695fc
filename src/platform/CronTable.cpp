/*
 * Turns task definitions into marked blocks of a crontab and reads them back. FormatCronBlock
 * writes a begin marker, one "# Quorvane." field line per stored value (escaped by Escape, with
 * triggers and actions as ';'-separated pairs), any unknown field lines kept from the parse, and,
 * for an enabled task, one cron line per trigger, then the end marker. Each cron line joins the
 * schedule and guard from CronEntryFor with the command from TaskShellCommand. FindCronBlocks
 * locates blocks by their markers, and ParseCronBlock reads only the field lines back, because the
 * cron lines are rebuilt on every save. Shell quoting and % escaping keep commands exact through
 * both the shell and cron.
 */
#include "platform/CronTable.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/TaskRunRecord.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// A marker line is the prefix followed by the name in double quotes, as QuoteName writes it;
// MarkerName reads it back.
const char* const kBeginPrefix = "# BEGIN Quorvane task ";
const char* const kEndPrefix = "# END Quorvane task ";
// A field line is this prefix, the key, a colon, one space and the escaped value.
const char* const kFieldPrefix = "# Quorvane.";
// Longer commands are refused by crontab ("command too long").
constexpr std::size_t kMaxCronCommand = 998;
// Day 0 of Unix time as a day number of TDateTime.
constexpr long long kUnixEpochDay = 25569;

// ---- field values ----------------------------------------------------------

std::string Escape(const std::string& value) {
  // Lets a value fit on one field line and inside a ';'-separated pair. Backslash, line breaks,
  // tab and ';' get backslash forms, and other control bytes become \x and two upper-case hex
  // digits, so byte 0x01 becomes \x01. Bytes from 0x80 up pass unchanged.
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case ';': out += "\\;"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// The value of one hex digit of either case, or -1 when the character is not a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char c = value[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else out += c;
  }
  return out;
}

// "a=1; b=x\;y" as name/value pairs; the separator is an unescaped ';'.
std::map<std::string, std::string> SplitPairs(const std::string& text) {
  // Each part is trimmed as a whole before the split at its first '=', so "a= 1" gives the value "
  // 1". A part without '=' is dropped, and a repeated name keeps its last value.
  std::map<std::string, std::string> pairs;
  std::string part;
  auto flush = [&] {
    const std::string p = Trim(part);
    const auto eq = p.find('=');
    if (eq != std::string::npos) pairs[p.substr(0, eq)] = Unescape(p.substr(eq + 1));
    part.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escaped character, ';' included, is copied with its backslash so that flush can unescape
    // it later; this is what keeps an escaped ';' from ending the pair.
    if (text[i] == '\\' && i + 1 < text.size()) {
      part += text[i];
      part += text[++i];
    } else if (text[i] == ';') {
      flush();
    } else {
      part += text[i];
    }
  }
  // The text after the last ';' is a pair too.
  flush();
  return pairs;
}

// Puts a backslash before each quote and backslash of the name, so MarkerName can find the closing
// quote.
std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The name of a marker line with that prefix, or false.
bool MarkerName(const std::string& line, const char* prefix, std::string& name) {
  // The line needs the prefix, an opening quote and a closing quote as its last character; the
  // size check leaves room for both quotes. Inside, a backslash takes the next character
  // literally, and an unescaped quote refuses the line. A backslash right before the closing quote
  // is kept as a character of the name.
  const std::string p = prefix;
  if (line.size() < p.size() + 2 || line.compare(0, p.size(), p) != 0 || line[p.size()] != '"' || line.back() != '"')
    return false;
  name.clear();
  for (std::size_t i = p.size() + 1; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && i + 2 < line.size()) ++i;
    else if (line[i] == '"') return false;
    name += line[i];
  }
  return true;
}

// Data may hold any bytes, so it is stored as lower-case hex, two digits per byte.
std::string Hex(const std::string& bytes) {
  static const char* const hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Reads pairs of hex digits and stops at the first pair that is not hex; an odd last digit is
// dropped.
std::string Unhex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// ---- triggers and actions as fields ----------------------------------------

const char* const kKindNames[] = {"Once",     "Daily",           "Weekly",           "MonthlyByDay",
                                  "MonthlyByWeekday", "AtSystemStart",   "AtLogon",          "OnIdle",
                                  "OnSessionConnect", "OnSessionDisconnect", "OnWorkstationLock",
                                  "OnWorkstationUnlock"};

// The time's minute of the day as HH:MM; for example, minute 570 gives "09:30".
std::string TimeOfDayText(TDateTime time) {
  const int m = MinuteOfDay(time);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
  return buf;
}

// kKindNames is indexed by the TTriggerKind value, so its order must follow that enumeration;
// ParseTrigger maps the names back by the same index. The begin date loses its time of day, every
// numeric field is written even when zero, and the user is written only when set.
std::string TriggerField(const TTaskTrigger& t) {
  std::string out = std::string("kind=") + kKindNames[static_cast<int>(t.Kind)] +
                    "; begin=" + FormatIsoDate(std::floor(t.BeginDate)) + "; start=" + TimeOfDayText(t.StartTime);
  out += "; interval=" + std::to_string(t.Interval) + "; weekdays=" + std::to_string(t.WeekDays) +
         "; days=" + std::to_string(t.Days) + "; months=" + std::to_string(t.Months) +
         "; week=" + std::to_string(t.WeekNumber);
  if (!t.UserName.empty()) out += "; user=" + Escape(t.UserName);
  if (t.Connection == TSessionConnection::Remote) out += "; connection=Remote";
  return out;
}

// True only when the whole text is a number std::stoll accepts: "12x", an empty text and an
// out-of-range value all fail.
bool ParseInt(const std::string& text, long long& value) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size();
}

// Refuses a trigger whose kind is unknown, whose begin is not a valid year-month-day, or whose
// start is not an hour 0-23 and minute 0-59. Missing or unreadable numeric pairs leave the values
// t already held.
bool ParseTrigger(const std::string& text, TTaskTrigger& t) {
  auto pairs = SplitPairs(text);
  bool kindFound = false;
  for (int k = 0; k < static_cast<int>(std::size(kKindNames)); ++k) {
    if (pairs["kind"] == kKindNames[k]) {
      t.Kind = static_cast<TTriggerKind>(k);
      kindFound = true;
    }
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (!kindFound || std::sscanf(pairs["begin"].c_str(), "%d-%d-%d", &y, &mo, &d) != 3 ||
      !TryEncodeDate(y, mo, d, t.BeginDate) || std::sscanf(pairs["start"].c_str(), "%d:%d", &h, &mi) != 2 || h < 0 ||
      h > 23 || mi < 0 || mi > 59)
    return false;
  // The start as a fraction of a day; for example, 09:30 is 570 / 1440 = 0.395833.
  t.StartTime = (h * 60 + mi) / 1440.0;
  long long v = 0;
  if (ParseInt(pairs["interval"], v)) t.Interval = static_cast<int>(v);
  if (ParseInt(pairs["weekdays"], v)) t.WeekDays = static_cast<std::uint32_t>(v);
  if (ParseInt(pairs["days"], v)) t.Days = static_cast<std::uint32_t>(v);
  if (ParseInt(pairs["months"], v)) t.Months = static_cast<std::uint32_t>(v);
  if (ParseInt(pairs["week"], v)) t.WeekNumber = static_cast<int>(v);
  // SplitPairs has already unescaped the user; a missing pair gives an empty name.
  t.UserName = pairs["user"];
  t.Connection = pairs["connection"] == "Remote" ? TSessionConnection::Remote : TSessionConnection::Local;
  return true;
}

const char* const kActionNames[] = {"Exec", "Email", "Message"};

// Only non-empty fields are written. kActionNames is indexed by TTaskActionKind, just as
// kKindNames is by trigger kind.
std::string ActionField(const TTaskAction& a) {
  std::string out = std::string("kind=") + kActionNames[static_cast<int>(a.Kind)];
  const std::pair<const char*, const std::string*> fields[] = {
      {"path", &a.Path},     {"args", &a.Arguments},   {"dir", &a.WorkingDirectory}, {"from", &a.From},
      {"to", &a.To},         {"subject", &a.Subject},  {"server", &a.Server},       {"attachment", &a.Attachment},
      {"body", &a.Body},     {"title", &a.Title},      {"message", &a.MessageBody}};
  for (const auto& f : fields)
    if (!f.second->empty()) out += std::string("; ") + f.first + "=" + Escape(*f.second);
  return out;
}

// An unknown or missing kind leaves the kind a default TTaskAction has. Missing fields become
// empty strings.
TTaskAction ParseAction(const std::string& text) {
  auto pairs = SplitPairs(text);
  TTaskAction a;
  for (int k = 0; k < 3; ++k)
    if (pairs["kind"] == kActionNames[k]) a.Kind = static_cast<TTaskActionKind>(k);
  a.Path = pairs["path"];
  a.Arguments = pairs["args"];
  a.WorkingDirectory = pairs["dir"];
  a.From = pairs["from"];
  a.To = pairs["to"];
  a.Subject = pairs["subject"];
  a.Server = pairs["server"];
  a.Attachment = pairs["attachment"];
  a.Body = pairs["body"];
  a.Title = pairs["title"];
  a.MessageBody = pairs["message"];
  return a;
}

// ---- cron lines ------------------------------------------------------------

std::string BitList(std::uint32_t bits, int count, int first) {
  // A comma list of the set bits among the lowest count bits, numbered from first; for example,
  // bits 0b101 with first 1 give "1,3".
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (!(bits & (1u << i))) continue;
    if (!out.empty()) out += ",";
    out += std::to_string(i + first);
  }
  return out;
}

std::string WeekDayField(std::uint32_t bits) {
  // All seven weekday bits give "*". Otherwise bit i becomes cron weekday i, and cron counts
  // Sunday as 0.
  return (bits & kEveryWeekDay) == kEveryWeekDay ? "*" : BitList(bits & kEveryWeekDay, 7, 0);
}

// Month bits 0-11 become cron months 1-12, and all twelve give "*".
std::string MonthField(std::uint32_t bits) {
  return (bits & kEveryMonth) == kEveryMonth ? "*" : BitList(bits & kEveryMonth, 12, 1);
}

// Every % is the end of the command to cron unless escaped.
std::string CronEscape(const std::string& command) {
  // The whole line passes through here, guards included, so the guard's date +%Y%m%d is written as
  // date +\%Y\%m\%d.
  std::string out;
  for (char c : command) {
    if (c == '%') out += '\\';
    out += c;
  }
  return out;
}

// Shell arithmetic for today's local calendar date as a day count since the Unix epoch: that date
// read as UTC midnight, in seconds, divided by 86400.
const char* const kTodayEpochDay = "$(date -u -d \"$(date +%F)\" +%s) / 86400";

// Words that complete "Cron cannot start a task ..." for the event triggers that CronEntryFor
// refuses.
std::string RefusedTriggerText(TTriggerKind kind) {
  switch (kind) {
    case TTriggerKind::AtLogon: return "at log on";
    case TTriggerKind::OnIdle: return "when the computer is idle";
    case TTriggerKind::OnSessionConnect: return "on connection to a user session";
    case TTriggerKind::OnSessionDisconnect: return "on disconnect from a user session";
    case TTriggerKind::OnWorkstationLock: return "on workstation lock";
    case TTriggerKind::OnWorkstationUnlock: return "on workstation unlock";
    default: return "at that event";
  }
}

// Cron takes one line per entry, so a line break anywhere in the command would cut the entry
// short.
void CheckOneLine(const std::string& text, const char* what) {
  if (text.find_first_of("\r\n") != std::string::npos)
    throw ETaskScheduler(std::string("The task's ") + what + " cannot hold a line break.");
}

// An empty account counts as the system account.
bool IsSystemAccount(const std::string& account) { return account.empty() || SameText(account, "system"); }

}  // namespace

// Only a blank name and control characters are refused; quotes and backslashes in a name are
// escaped by QuoteName in the marker lines.
void CheckTaskName(const std::string& name) {
  if (Trim(name).empty()) throw ETaskScheduler("Please enter a task name.");
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F)
      throw ETaskScheduler("A task name cannot hold line breaks or other control characters.");
}

// Splits the table into lines with their byte offsets, so blocks can be cut out and replaced byte
// for byte. A begin line pairs with the next end line of exactly the same name. Another begin line
// met first abandons it, and the search resumes on the line after the abandoned one. End lines
// with other names are passed over.
std::vector<TCronBlock> FindCronBlocks(const std::string& table) {
  struct Line {
    std::size_t Begin, End;  // End includes the line break
    std::string Text;
  };
  std::vector<Line> lines;
  for (std::size_t pos = 0; pos < table.size();) {
    const auto nl = table.find('\n', pos);
    const std::size_t end = nl == std::string::npos ? table.size() : nl + 1;
    // Text leaves out the '\n', but Begin and End count it; a last line without a break ends at
    // the table size.
    lines.push_back({pos, end, table.substr(pos, (nl == std::string::npos ? table.size() : nl) - pos)});
    pos = end;
  }
  std::vector<TCronBlock> blocks;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (!MarkerName(lines[i].Text, kBeginPrefix, name)) continue;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      std::string other;
      if (MarkerName(lines[j].Text, kBeginPrefix, other)) break;
      if (MarkerName(lines[j].Text, kEndPrefix, other) && other == name) {
        blocks.push_back({name, lines[i].Begin, lines[j].End});
        // The search resumes after the end line, so the lines inside a block are never taken for
        // the start of another block.
        i = j;
        break;
      }
    }
  }
  return blocks;
}

// The pointer points into blocks and is valid only while that vector lives unchanged.
const TCronBlock* FindCronBlock(const std::vector<TCronBlock>& blocks, const std::string& name) {
  for (const auto& b : blocks)
    if (SameText(b.Name, name)) return &b;
  return nullptr;
}

// Only lines starting with the field prefix count, so markers and cron lines are skipped. The key
// lies between the prefix and the first colon, and the one space written after the colon is
// dropped.
TCronTask ParseCronBlock(const std::string& blockText) {
  TCronTask task;
  TTaskDefinition& def = task.Definition;
  for (const std::string& line : Split(blockText, '\n')) {
    if (line.rfind(kFieldPrefix, 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(std::char_traits<char>::length(kFieldPrefix),
                                        colon - std::char_traits<char>::length(kFieldPrefix));
    std::string raw = line.substr(colon + 1);
    if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    // Plain fields use the unescaped value. Trigger and Action take raw, because SplitPairs
    // unescapes each pair's value itself; unescaping first would turn an escaped ';' into a
    // separator.
    const std::string value = Unescape(raw);
    long long n = 0;
    // A numeric key whose value is not a whole number matches no branch and ends in UnknownLines,
    // so it is written back unchanged.
    const bool isInt = ParseInt(value, n);
    if (key == "Trigger") {
      TTaskTrigger t;
      if (ParseTrigger(raw, t)) def.Triggers.push_back(t);
      else task.TriggersValid = false;
    } else if (key == "Action") {
      def.Actions.push_back(ParseAction(raw));
    } else if (key == "Record") task.RecordFile = value;
    else if (key == "Comment") def.Comment = value;
    else if (key == "Creator") def.Creator = value;
    else if (key == "Account") def.AccountName = value;
    else if (key == "Flags" && isInt) def.Flags = static_cast<std::uint32_t>(n);
    else if (key == "Settings" && isInt) def.Settings = static_cast<std::uint32_t>(n);
    else if (key == "Priority" && isInt) def.Priority = static_cast<int>(n);
    else if (key == "IdleMinutes" && isInt) def.IdleMinutes = static_cast<int>(n);
    else if (key == "IdleDeadlineMinutes" && isInt) def.IdleDeadlineMinutes = static_cast<int>(n);
    else if (key == "ExecutionTimeLimit") def.TimeProperties.ExecutionTimeLimit = value;
    else if (key == "RestartInterval") def.TimeProperties.RestartInterval = value;
    else if (key == "RestartCount") def.TimeProperties.RestartCount = value;
    else if (key == "DeleteExpiredTaskAfter") def.TimeProperties.DeleteExpiredTaskAfter = value;
    else if (key == "IdleDuration") def.TimeProperties.IdleDuration = value;
    else if (key == "IdleWaitTimeout") def.TimeProperties.IdleWaitTimeout = value;
    else if (key == "HighestPrivileges") def.RunWithHighestPrivileges = value == "1";
    else if (key == "Data") def.Data = Unhex(value);
    else task.UnknownLines.push_back(line);
  }
  return task;
}

// The account must fit the crontab. The system account (empty or "system") is accepted only in
// root's table, and any other account only in the table of that same user.
std::string FormatCronBlock(const std::string& name, const TCronTask& task, const std::string& owner,
                            TDateTime now) {
  CheckTaskName(name);
  const TTaskDefinition& def = task.Definition;
  if (IsSystemAccount(def.AccountName) ? owner != "root" : def.AccountName != owner) {
    if (IsSystemAccount(def.AccountName))
      throw ETaskScheduler("Only the crontab of root runs tasks as the system account; this crontab belongs to \"" +
                           owner + "\".");
    throw ETaskScheduler("Tasks in the crontab of \"" + owner + "\" run as that user, not as \"" +
                         def.AccountName + "\".");
  }
  // The command and every cron entry are built even for a disabled task, so an unusable action or
  // trigger throws before any text is produced.
  const std::string command = TaskShellCommand(def, task.RecordFile);
  std::vector<TCronEntry> entries;
  for (const auto& t : def.Triggers) entries.push_back(CronEntryFor(t, now));

  // Numeric fields equal to a default-constructed definition are left out. When the block is
  // parsed again, they then keep that default.
  const TTaskDefinition defaults;
  std::string out = kBeginPrefix + QuoteName(name) + "\n";
  auto field = [&](const char* key, const std::string& value) {
    out += kFieldPrefix + std::string(key) + ": " + value + "\n";
  };
  // Creator, Account and Record are written even when empty.
  field("Creator", Escape(def.Creator));
  field("Account", Escape(def.AccountName));
  if (!def.Comment.empty()) field("Comment", Escape(def.Comment));
  if (def.Flags != defaults.Flags) field("Flags", std::to_string(def.Flags));
  if (def.Settings != defaults.Settings) field("Settings", std::to_string(def.Settings));
  if (def.Priority != defaults.Priority) field("Priority", std::to_string(def.Priority));
  if (def.IdleMinutes != defaults.IdleMinutes) field("IdleMinutes", std::to_string(def.IdleMinutes));
  if (def.IdleDeadlineMinutes != defaults.IdleDeadlineMinutes)
    field("IdleDeadlineMinutes", std::to_string(def.IdleDeadlineMinutes));
  const TTaskTimeProperties& tp = def.TimeProperties;
  const std::pair<const char*, const std::string*> times[] = {
      {"ExecutionTimeLimit", &tp.ExecutionTimeLimit}, {"RestartInterval", &tp.RestartInterval},
      {"RestartCount", &tp.RestartCount},             {"DeleteExpiredTaskAfter", &tp.DeleteExpiredTaskAfter},
      {"IdleDuration", &tp.IdleDuration},             {"IdleWaitTimeout", &tp.IdleWaitTimeout}};
  for (const auto& t : times)
    if (!t.second->empty()) field(t.first, Escape(*t.second));
  if (def.RunWithHighestPrivileges) field("HighestPrivileges", "1");
  if (!def.Data.empty()) field("Data", Hex(def.Data));
  for (const auto& a : def.Actions) field("Action", ActionField(a));
  for (const auto& t : def.Triggers) field("Trigger", TriggerField(t));
  field("Record", Escape(task.RecordFile));
  // Unknown lines go back as they were read, each followed by a line break.
  for (const auto& line : task.UnknownLines) out += line + "\n";
  if (def.Enabled()) {
    for (const auto& e : entries) {
      // A guard runs the command only when its test passes, as in "[ test ] && { command; }". The
      // braces keep every '; '-joined action under the guard. Escaping comes last, so it also
      // covers the guard's date formats.
      const std::string cmd =
          CronEscape(e.Guard.empty() ? command : e.Guard + " && { " + command + "; }");
      // The limit applies to the escaped text, backslashes included.
      if (cmd.size() > kMaxCronCommand)
        throw ETaskScheduler("The command of task \"" + name + "\" is too long for cron (" +
                             std::to_string(cmd.size()) + " characters, at most " +
                             std::to_string(kMaxCronCommand) + ").");
      out += e.Schedule + " " + cmd + "\n";
    }
  }
  return out + kEndPrefix + QuoteName(name) + "\n";
}

// Event triggers other than system start are refused. The remaining checks reject triggers whose
// cron fields would be empty or could never match.
TCronEntry CronEntryFor(const TTaskTrigger& t, TDateTime now) {
  if (t.Kind == TTriggerKind::AtSystemStart) return {"@reboot", ""};
  if (!IsTimeTrigger(t.Kind))
    throw ETaskScheduler(std::string("Cron cannot start a task ") + RefusedTriggerText(t.Kind) +
                         ". Choose one time only, daily, weekly, monthly or when the computer starts.");
  if ((t.Kind == TTriggerKind::Daily || t.Kind == TTriggerKind::Weekly) && t.Interval < 1)
    throw ETaskScheduler("The interval of a trigger must be at least 1.");
  if ((t.Kind == TTriggerKind::Weekly || t.Kind == TTriggerKind::MonthlyByWeekday) && !(t.WeekDays & kEveryWeekDay))
    throw ETaskScheduler("Please choose at least one day of the week.");
  if ((t.Kind == TTriggerKind::MonthlyByDay || t.Kind == TTriggerKind::MonthlyByWeekday) &&
      !(t.Months & kEveryMonth))
    throw ETaskScheduler("Please choose at least one month.");
  if (t.Kind == TTriggerKind::MonthlyByDay && !(t.Days & 0x7FFFFFFFu))
    throw ETaskScheduler("Please choose at least one day of the month.");
  if (t.Kind == TTriggerKind::MonthlyByWeekday && (t.WeekNumber < 1 || t.WeekNumber > kLastWeek))
    throw ETaskScheduler("The week of the month must be the first, second, third, fourth or last.");

  const int minute = MinuteOfDay(t.StartTime);
  // Cron's minute and hour fields come first; 09:30 gives "30 9 ".
  const std::string at = std::to_string(minute % 60) + " " + std::to_string(minute / 60) + " ";
  int y = 0, m = 0, d = 0;
  DecodeDate(std::floor(t.BeginDate), y, m, d);
  const long long begin = static_cast<long long>(std::floor(t.BeginDate));
  std::vector<std::string> guards;
  // Cron has no start date: a begin date still ahead is tested when the line fires.
  if (t.Kind != TTriggerKind::Once && begin > static_cast<long long>(std::floor(now))) {
    char ymd[16];
    std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", y, m, d);
    // Zero-padded year, month and day, so the numeric -ge test orders by date.
    guards.push_back(std::string("[ \"$(date +%Y%m%d)\" -ge ") + ymd + " ]");
  }
  TCronEntry e;
  switch (t.Kind) {
    case TTriggerKind::Once:
      // The begin date's day and month with any weekday. Cron would match them again every year,
      // so the guard requires the begin year.
      e.Schedule = at + std::to_string(d) + " " + std::to_string(m) + " *";
      guards.push_back("[ \"$(date +%Y)\" = " + std::to_string(y) + " ]");
      break;
    case TTriggerKind::Daily:
      e.Schedule = at + "* * *";
      // begin - kUnixEpochDay turns the TDateTime begin day into the same epoch-day count as
      // kTodayEpochDay. With interval 3 and begin day N, the line runs on N, N+3, N+6 and so on.
      if (t.Interval > 1)
        guards.push_back(std::string("[ $(( (") + kTodayEpochDay + " - " + std::to_string(begin - kUnixEpochDay) +
                         ") % " + std::to_string(t.Interval) + " )) -eq 0 ]");
      break;
    case TTriggerKind::Weekly:
      e.Schedule = at + "* * " + WeekDayField(t.WeekDays);
      if (t.Interval > 1) {
        // Weeks are counted from the start of the begin date's week (begin minus WeekDayOf), so
        // every chosen day of one week shares a week number. With interval 2, weeks 0, 2, 4 and so
        // on from there run.
        const long long firstSunday = begin - WeekDayOf(t.BeginDate);
        guards.push_back(std::string("[ $(( (") + kTodayEpochDay + " - " +
                         std::to_string(firstSunday - kUnixEpochDay) + ") / 7 % " + std::to_string(t.Interval) +
                         " )) -eq 0 ]");
      }
      break;
    case TTriggerKind::MonthlyByDay:
      // Day bits 0-30 become days 1-31. With weekday "*", cron matches on the day list alone.
      e.Schedule = at + BitList(t.Days & 0x7FFFFFFFu, 31, 1) + " " + MonthField(t.Months) + " *";
      break;
    case TTriggerKind::MonthlyByWeekday:
      // Cron fires when either the day of the month or the weekday matches,
      // so the weekday goes into the fields and the week into the guard.
      e.Schedule = at + "* " + MonthField(t.Months) + " " + WeekDayField(t.WeekDays);
      // The last week is the one where the day seven days later falls in another month. Otherwise
      // days 1-7 are week 1, 8-14 week 2 and so on; day 15 gives (15 + 6) / 7 = 3.
      if (t.WeekNumber >= kLastWeek)
        guards.push_back("[ \"$(date -d \"$(date +%F) +7 days\" +%m)\" != \"$(date +%m)\" ]");
      else
        guards.push_back("[ $(( ($(date +%-d) + 6) / 7 )) -eq " + std::to_string(t.WeekNumber) + " ]");
      break;
    default:
      break;
  }
  // Guards are joined with &&, and the start-date guard, when present, comes first.
  for (const auto& g : guards) e.Guard += (e.Guard.empty() ? "" : " && ") + g;
  return e;
}

// Every action is checked to be Exec before any is built, so a list mixing kinds fails with the
// Exec message. Each action becomes an optional cd, the quoted program and its quoted arguments.
// The actions are joined with "; ", so each runs after the previous one whatever its exit status.
std::string TaskShellCommand(const TTaskDefinition& def, const std::string& recordFile) {
  std::vector<std::string> parts;
  std::size_t execs = 0;
  for (const auto& a : def.Actions) {
    if (a.Kind != TTaskActionKind::Exec)
      throw ETaskScheduler("Cron can only start programs; it cannot send e-mail or show a message.");
    ++execs;
  }
  for (const auto& a : def.Actions) {
    if (Trim(a.Path).empty()) throw ETaskScheduler("Please choose the program the task runs.");
    CheckOneLine(a.Path, "program name");
    CheckOneLine(a.Arguments, "parameters");
    CheckOneLine(a.WorkingDirectory, "working directory");
    std::string part = a.WorkingDirectory.empty() ? "" : "cd " + ShellQuote(a.WorkingDirectory) + " && ";
    part += ShellQuote(a.Path);
    for (const auto& arg : SplitParameters(a.Arguments)) part += " " + ShellQuote(arg);
    // With several actions, a cd runs in a subshell so it does not move the actions after it.
    if (execs > 1 && !a.WorkingDirectory.empty()) part = "(" + part + ")";
    parts.push_back(part);
  }
  // A task with no actions at all is refused too.
  if (parts.empty()) throw ETaskScheduler("Please choose the program the task runs.");
  CheckOneLine(recordFile, "run-record file");
  std::string command;
  // The record file name is exported so that the programs started by the command see it in their
  // environment.
  if (!recordFile.empty())
    command = std::string(kRunRecordVariable) + "=" + ShellQuote(recordFile) + "; export " + kRunRecordVariable + "; ";
  return command + Join(parts, "; ");
}

// Backslashes are literal unless a quote follows them. For example, a\\\"b (three backslashes and
// a quote) gives a\"b; "a b" c gives the two words a b and c; and "" alone gives one empty
// argument.
std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i < text.size() && text[i] == '\\') {
        ++n;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        // 2n backslashes and a quote: n backslashes, the quote groups;
        // 2n+1: n backslashes and a literal quote.
        current.append(n / 2, '\\');
        if (n % 2) current += '"';
        else quoted = !quoted;
      } else {
        current.append(n, '\\');
        // Steps back so the loop's ++i lands on the character after the backslashes.
        --i;
      }
      inArg = true;
    } else if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(current);
  return args;
}

std::string ShellQuote(const std::string& word) {
  // Words made only of letters, digits and _-./:,+@ stay bare. Any other word, the empty word
  // included, goes in single quotes with each ' written as '\'', so it's becomes 'it'\''s'.
  bool plain = !word.empty();
  for (unsigned char c : word)
    if (!(std::isalnum(c) || std::string("_-./:,+@").find(static_cast<char>(c)) != std::string::npos)) plain = false;
  if (plain) return word;
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    // An empty '' pair keeps a backslash of the word from standing before %:
    // cron would read "\%" as an escaped %.
    else if (c == '%') out += "''%";
    else out += c;
  }
  return out + "'";
}

}  // namespace qv
