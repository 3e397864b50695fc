/*
 * Checks the cron side of the task scheduler. CronEntryFor turns a trigger into cron's five fields
 * plus an sh guard for what those fields cannot say, and refuses some triggers and settings.
 * Croniter and sh cross-check that fields and guards together fire on exactly the minutes
 * NextRunTime computes. A whole task is round-tripped through FormatCronBlock and ParseCronBlock,
 * FindCronBlocks is shown to accept only whole marker pairs, and commands built by
 * TaskShellCommand are run through sh to see each argument arrive unchanged. Tests that shell out
 * use PrivateCrontab::Shell and keep their files in a TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "../support/Files.h"
#include "PrivateCrontab.h"
#include "TaskTestUtil.h"
#include "platform/CronTable.h"
#include "platform/DateTime.h"

namespace {

using qv::TTaskTrigger;
using qv::TTriggerKind;
using qvtest::At;
using qvtest::Trigger;
using qvtest::TempDir;

// Interpreter for the croniter cross-check; that test is skipped when this python cannot import
// croniter.
constexpr const char* kPython = "/usr/bin/python3";

// Makes s one sh word: wraps it in single quotes and turns each ' into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and sh expands nothing inside.
std::string ShellWord(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// 2026-12-14 is a Monday; its Unix day is 20801.
TEST(CronTable, TriggersBecomeCronFieldsAndGuards) {
  // An hour before the 09:00 starts on this Monday, so only starts still ahead of now (2027-01-01,
  // 2026-12-16) are expected to get a start-date guard.
  const qv::TDateTime now = At(2026, 12, 14, 8, 0);
  // The shell text guards use for today's Unix day number: the UTC epoch seconds of today's date
  // at midnight, divided by 86400.
  const std::string today = "$(date -u -d \"$(date +%F)\" +%s) / 86400";
  struct Case {
    TTaskTrigger trigger;
    const char* schedule;
    std::string guard;
  };
  // Cron has no year, interval or week-of-month field, so those go into the guard. Every 3 days
  // from Unix day 20801 passes where (today − 20801) % 3 is 0. The fortnightly case counts whole
  // weeks from 20800, the Sunday opening its start's week. The second Monday passes where (day +
  // 6) / 7 is 2, e.g. day 8 gives 14 / 7 = 2. A last Friday is one whose date a week later falls
  // in another month. Month masks give 1|64 → 1,7 and 1|2048 → 1,12.
  const Case cases[] = {
      {Trigger(TTriggerKind::Once, At(2026, 12, 14, 9, 5)), "5 9 14 12 *", "[ \"$(date +%Y)\" = 2026 ]"},
      {Trigger(TTriggerKind::Daily, At(2026, 12, 14, 9, 0)), "0 9 * * *", ""},
      {Trigger(TTriggerKind::Daily, At(2027, 1, 1, 23, 59)), "59 23 * * *", "[ \"$(date +%Y%m%d)\" -ge 20270101 ]"},
      {Trigger(TTriggerKind::Daily, At(2026, 12, 14, 9, 0), 3), "0 9 * * *",
       "[ $(( (" + today + " - 20801) % 3 )) -eq 0 ]"},
      {Trigger(TTriggerKind::Weekly, At(2026, 12, 14, 9, 0), 1, qv::kMonday | qv::kWednesday), "0 9 * * 1,3", ""},
      {Trigger(TTriggerKind::Weekly, At(2026, 12, 14, 9, 0), 1, qv::kEveryWeekDay), "0 9 * * *", ""},
      {Trigger(TTriggerKind::Weekly, At(2026, 12, 16, 9, 0), 2, qv::kSunday | qv::kFriday), "0 9 * * 0,5",
       "[ \"$(date +%Y%m%d)\" -ge 20261216 ] && [ $(( (" + today + " - 20800) / 7 % 2 )) -eq 0 ]"},
      {Trigger(TTriggerKind::MonthlyByDay, At(2026, 12, 14, 9, 0), 1, 0, qv::DayBit(1) | qv::DayBit(15), 1 | 64),
       "0 9 1,15 1,7 *", ""},
      {Trigger(TTriggerKind::MonthlyByDay, At(2026, 12, 14, 9, 0), 1, 0, qv::DayBit(31), qv::kEveryMonth),
       "0 9 31 * *", ""},
      {Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 14, 9, 0), 1, qv::kMonday, 0, qv::kEveryMonth, 2),
       "0 9 * * 1", "[ $(( ($(date +%-d) + 6) / 7 )) -eq 2 ]"},
      {Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 14, 9, 0), 1, qv::kFriday, 0, 1 | 2048, qv::kLastWeek),
       "0 9 * 1,12 5", "[ \"$(date -d \"$(date +%F) +7 days\" +%m)\" != \"$(date +%m)\" ]"},
      {Trigger(TTriggerKind::AtSystemStart, At(2026, 12, 14, 9, 0)), "@reboot", ""},
  };
  // TriggerText in each failure message names the case that failed.
  for (const auto& c : cases) {
    const qv::TCronEntry e = qv::CronEntryFor(c.trigger, now);
    EXPECT_EQ(e.Schedule, c.schedule) << qv::TriggerText(c.trigger);
    EXPECT_EQ(e.Guard, c.guard) << qv::TriggerText(c.trigger);
  }
}

// Each call must throw ETaskScheduler with exactly the user-facing text; ADD_FAILURE marks a call
// that returned instead.
TEST(CronTable, TriggersCronCannotExpressAreRefused) {
  const qv::TDateTime now = At(2026, 12, 14, 8, 0);
  const std::pair<TTriggerKind, const char*> events[] = {
      {TTriggerKind::AtLogon, "at log on"},
      {TTriggerKind::OnIdle, "when the computer is idle"},
      {TTriggerKind::OnSessionConnect, "on connection to a user session"},
      {TTriggerKind::OnSessionDisconnect, "on disconnect from a user session"},
      {TTriggerKind::OnWorkstationLock, "on workstation lock"},
      {TTriggerKind::OnWorkstationUnlock, "on workstation unlock"}};
  for (const auto& e : events) {
    try {
      qv::CronEntryFor(Trigger(e.first, now), now);
      ADD_FAILURE() << e.second;
    } catch (const qv::ETaskScheduler& x) {
      EXPECT_EQ(x.Message(), std::string("Cron cannot start a task ") + e.second +
                                 ". Choose one time only, daily, weekly, monthly or when the computer starts.");
    }
  }
  // No weekday chosen, interval 0, an empty month mask, an empty day mask, and week-of-month 6.
  const std::pair<TTaskTrigger, const char*> invalid[] = {
      {Trigger(TTriggerKind::Weekly, now, 1, 0), "Please choose at least one day of the week."},
      {Trigger(TTriggerKind::Daily, now, 0), "The interval of a trigger must be at least 1."},
      {Trigger(TTriggerKind::MonthlyByDay, now, 1, 0, qv::DayBit(3), 0), "Please choose at least one month."},
      {Trigger(TTriggerKind::MonthlyByDay, now, 1, 0, 0, 1), "Please choose at least one day of the month."},
      {Trigger(TTriggerKind::MonthlyByWeekday, now, 1, qv::kMonday, 0, 1, 6),
       "The week of the month must be the first, second, third, fourth or last."},
  };
  for (const auto& c : invalid) {
    try {
      qv::CronEntryFor(c.first, now);
      ADD_FAILURE() << c.second;
    } catch (const qv::ETaskScheduler& x) {
      EXPECT_EQ(x.Message(), c.second);
    }
  }
}

// Cron's fields read by an independent implementation (python3-croniter)
// and our guards run by sh on a faked "today" must start a task on exactly
// the minutes NextRunTime computes.
TEST(CronTable, CronLinesFireExactlyWhenNextRunTimeSays) {
  // The cross-check needs an independent cron reader, so the test is skipped rather than failed
  // without it.
  if (std::system((std::string(kPython) + " -c 'import croniter' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "python3-croniter is not installed";
  TempDir dir;
  // The window runs from here to 2028-03-30 08:00. The python script below hardcodes the same
  // start, so both must change together.
  const qv::TDateTime now = At(2027, 12, 1, 8, 0);  // the window holds 29 February 2028
  const int spanDays = 120;
  // Cases cover starts after now, a start before now (every 3 days from 2027-11-27), days 29 and
  // 31 in February to April (only 2028 has a 29 February, and neither February nor April has a
  // 31st), and a first Sunday at 23:30.
  const TTaskTrigger cases[] = {
      Trigger(TTriggerKind::Once, At(2028, 2, 29, 6, 15)),
      Trigger(TTriggerKind::Daily, At(2027, 12, 20, 9, 0)),
      Trigger(TTriggerKind::Daily, At(2027, 11, 27, 9, 0), 3),
      Trigger(TTriggerKind::Daily, At(2028, 1, 3, 9, 0), 5),
      Trigger(TTriggerKind::Weekly, At(2027, 12, 1, 9, 0), 2, qv::kMonday | qv::kSaturday),
      Trigger(TTriggerKind::Weekly, At(2027, 12, 24, 0, 0), 3, qv::kSunday | qv::kWednesday),
      Trigger(TTriggerKind::MonthlyByDay, At(2027, 12, 1, 12, 0), 1, 0, qv::DayBit(29) | qv::DayBit(31), 2 | 4 | 8),
      Trigger(TTriggerKind::MonthlyByWeekday, At(2027, 12, 1, 9, 0), 1, qv::kMonday | qv::kFriday, 0, qv::kEveryMonth,
              qv::kLastWeek),
      Trigger(TTriggerKind::MonthlyByWeekday, At(2027, 12, 1, 9, 0), 1, qv::kTuesday, 0, qv::kEveryMonth, 4),
      Trigger(TTriggerKind::MonthlyByWeekday, At(2028, 2, 1, 23, 30), 1, qv::kSunday, 0, qv::kEveryMonth, 1),
  };
  // The minutes cron's fields fire at, per case, by croniter.
  std::string py =
      "import sys, datetime, croniter\n"
      "start = datetime.datetime(2027, 12, 1, 8, 0)\n"
      "end = start + datetime.timedelta(days=" + std::to_string(spanDays) + ")\n"
      "for i, fields in enumerate(sys.argv[1:]):\n"
      "    it = croniter.croniter(fields, start)\n"
      "    while True:\n"
      "        n = it.get_next(datetime.datetime)\n"
      "        if n >= end: break\n"
      "        print(i, n.strftime('%Y-%m-%d %H:%M'))\n";
  // The script prints one line "index YYYY-MM-DD HH:MM" for each minute a schedule fires before
  // the end of the window.
  qvtest::WriteAll(dir.File("fields.py"), py);
  std::string args;
  std::vector<qv::TCronEntry> entries;
  for (const auto& t : cases) {
    entries.push_back(qv::CronEntryFor(t, now));
    // Each schedule holds spaces and *, so it is quoted to reach python as one argv entry.
    args += " " + ShellWord(entries.back().Schedule);
  }
  std::istringstream fires(qvtest::PrivateCrontab::Shell(std::string(kPython) + " " + dir.File("fields.py") + args));

  // "date" as the guards call it, answering for the faked day; any other
  // call fails the guard and so the test.
  std::string script =
      "date() {\n"
      "  case \"$*\" in\n"
      "    +%F) echo \"$D_F\";; +%Y) echo \"$D_Y\";; +%Y%m%d) echo \"$D_YMD\";; +%m) echo \"$D_M\";;\n"
      "    +%-d) echo \"$D_D\";;\n"
      "    \"-u -d $D_F +%s\") echo \"$D_S\";;\n"
      "    \"-d $D_F +7 days +%m\") echo \"$D_M7\";;\n"
      "    *) echo \"unexpected: date $*\" >&2; return 1;;\n"
      "  esac\n"
      "}\n";
  // For each minute croniter reports, the script sets the faked day's answers and runs that case's
  // guard, or true when there is none. It echoes the same line back only when the guard passes, so
  // a guard's outcome depends on nothing but the faked day.
  for (std::string line; std::getline(fires, line);) {
    const auto space = line.find(' ');
    const std::size_t i = std::stoul(line.substr(0, space));
    const std::string when = line.substr(space + 1);
    int y = 0, m = 0, d = 0;
    ASSERT_EQ(std::sscanf(when.c_str(), "%d-%d-%d", &y, &m, &d), 3) << line;
    // The day as a day count, used for the Unix seconds and for the day a week on.
    const qv::TDateTime day = qv::EncodeDate(y, m, d);
    int y7 = 0, m7 = 0, d7 = 0;
    qv::DecodeDate(day + 7, y7, m7, d7);
    char vars[256];
    // D_S is (day − 25569) × 86400, the day's midnight in Unix seconds; the real date check at the
    // end compares the same conversion. D_M7 is the month seven days on, for the last-week guard.
    std::snprintf(vars, sizeof vars, "D_F=%04d-%02d-%02d D_Y=%04d D_YMD=%04d%02d%02d D_M=%02d D_D=%d D_S=%lld D_M7=%02d",
                  y, m, d, y, y, m, d, m, d, (static_cast<long long>(day) - 25569) * 86400, m7);
    script += std::string(vars) + "\n";
    // Joining with && means a failing guard prints nothing for that minute.
    script += (entries[i].Guard.empty() ? std::string("true") : entries[i].Guard) + " && echo " +
              std::to_string(i) + " '" + when + "'\n";
  }
  qvtest::WriteAll(dir.File("guards.sh"), script);
  // 2>&1 lets the fake date's "unexpected" message reach the output, where the loop below fails on
  // it.
  std::istringstream passed(qvtest::PrivateCrontab::Shell("sh " + dir.File("guards.sh") + " 2>&1"));
  std::vector<std::set<std::string>> actual(std::size(cases));
  for (std::string line; std::getline(passed, line);) {
    const auto space = line.find(' ');
    // rfind with position 0 only matches at the start, so this fails on any line beginning
    // "unexpected".
    ASSERT_NE(line.rfind("unexpected", 0), 0u) << line;
    actual.at(std::stoul(line.substr(0, space))).insert(line.substr(space + 1));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::set<std::string> expected;
    const qv::TDateTime end = now + spanDays;
    // Steps NextRunTime from now, stopping when it returns 0 (no further run) or leaves the
    // window. substr(0, 16) cuts to croniter's "YYYY-MM-DD HH:MM".
    for (qv::TDateTime at = qv::NextRunTime(cases[i], now); at != 0 && at < end; at = qv::NextRunTime(cases[i], at))
      expected.insert(qv::FormatIsoDateTime(at).substr(0, 16));
    // Every case must fire at least once, so two empty sets cannot pass unnoticed.
    EXPECT_FALSE(expected.empty()) << qv::TriggerText(cases[i]);
    EXPECT_EQ(actual[i], expected) << qv::TriggerText(cases[i]) << "\n" << entries[i].Schedule << "  "
                                   << entries[i].Guard;
  }

  // The real date answers the two questions the guards ask of a named day
  // as the fake does: the day's first second in UTC, and the month a week on.
  EXPECT_EQ(qvtest::PrivateCrontab::Shell("date -u -d 2028-02-29 +%s"),
            std::to_string((static_cast<long long>(qv::EncodeDate(2028, 2, 29)) - 25569) * 86400) + "\n");
  // 2028-02-25 plus a week is 3 March, but 2028-02-22 plus a week is the leap day 29 February,
  // which stays in month 02.
  EXPECT_EQ(qvtest::PrivateCrontab::Shell("date -d '2028-02-25 +7 days' +%m"), "03\n");
  EXPECT_EQ(qvtest::PrivateCrontab::Shell("date -d '2028-02-22 +7 days' +%m"), "02\n");
}

// Every definition field is set, with text holding quotes, a semicolon, a newline, a tab, a
// backslash and non-text bytes. Read back, the definition must compare equal, and the record path
// and unrecognised lines must survive.
TEST(CronTable, BlockKeepsEveryFieldAndLinesOfLaterVersions) {
  qv::TCronTask task;
  qv::TTaskDefinition& d = task.Definition;
  auto& a = d.MakeExecAction();
  a.Path = "/opt/my tools/run.sh";
  a.Arguments = "session=\"/data/a;b.uld\" x\\y";
  a.WorkingDirectory = "/data";
  d.Comment = "Two lines;\nwith a tab\there and a back\\slash";
  d.Creator = "alice";
  d.AccountName = "alice";
  d.Flags = qv::kTaskHidden | qv::kTaskRunOnlyIfLoggedOn;
  d.Settings = qv::kSettingEnabled | qv::kSettingWakeToRun;
  d.Priority = 2;
  d.IdleMinutes = 5;
  d.IdleDeadlineMinutes = 30;
  d.TimeProperties = {"PT12H", "PT15M", "3", "P90D", "PT10M", "PT1H"};
  d.RunWithHighestPrivileges = true;
  d.Data = std::string("\x00\x01\xff", 3);
  d.Triggers.push_back(Trigger(TTriggerKind::Weekly, At(2026, 12, 14, 9, 0), 2, qv::kMonday | qv::kFriday));
  d.Triggers.push_back(Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 14, 18, 30), 1, qv::kSunday, 0, 1 | 2048,
                               qv::kLastWeek));
  d.Triggers.push_back(Trigger(TTriggerKind::AtSystemStart, At(2026, 12, 14, 12, 0)));
  task.RecordFile = "/home/alice/.config/Quorvane/Tasks/x.run";
  // A line this parser would not recognise; it must be written back unchanged.
  task.UnknownLines = {"# Quorvane.FutureField: kept"};

  const std::string block = qv::FormatCronBlock("Nightly \"sales\"", task, "alice", At(2026, 12, 14));
  const auto blocks = qv::FindCronBlocks(block);
  ASSERT_EQ(blocks.size(), 1u) << block;
  EXPECT_EQ(blocks[0].Name, "Nightly \"sales\"");
  // End equal to the size means the block includes its final line break.
  EXPECT_EQ(blocks[0].End, block.size());
  const qv::TCronTask back = qv::ParseCronBlock(block);
  EXPECT_TRUE(back.Definition == d) << block;
  EXPECT_EQ(back.RecordFile, task.RecordFile);
  EXPECT_EQ(back.UnknownLines, task.UnknownLines);
  EXPECT_TRUE(back.TriggersValid);
  // One cron line per trigger; a disabled task keeps its fields and loses its lines.
  EXPECT_NE(block.find("\n0 9 * * 1,5 [ $(( ($(date -u -d \"$(date +\\%F)\" +\\%s) / 86400"), std::string::npos)
      << block;
  // Each trigger line starts with its schedule (cron's \% stands for % in the weekly line above).
  // The @reboot line's command begins by setting QUORVANE_TASK_RECORD.
  EXPECT_NE(block.find("\n@reboot QUORVANE_TASK_RECORD="), std::string::npos) << block;
  // d refers to task.Definition, so this changes the task that is formatted next.
  d.Settings &= ~qv::kSettingEnabled;
  const std::string disabled = qv::FormatCronBlock("Nightly \"sales\"", task, "alice", At(2026, 12, 14));
  EXPECT_EQ(disabled.find("@reboot"), std::string::npos);
  EXPECT_TRUE(qv::ParseCronBlock(disabled).Definition == d);

  // A damaged trigger line is reported, the rest of the task still reads.
  std::string damaged = block;
  // 11 is the length of "kind=Weekly", replaced by a kind the parser does not know.
  damaged.replace(damaged.find("kind=Weekly"), 11, "kind=Hourly");
  EXPECT_FALSE(qv::ParseCronBlock(damaged).TriggersValid);
  EXPECT_EQ(qv::ParseCronBlock(damaged).Definition.Comment, d.Comment);
}

// Only a BEGIN line followed by an END line of the same name, each a whole line ending in \n or at
// the table's end, marks a block. Stray, \r\n-ended and embedded markers are left alone.
TEST(CronTable, OnlyWholeBlocksAreOurs) {
  const std::string ours =
      "# BEGIN Quorvane task \"A\"\n# Quorvane.Creator: x\n0 1 * * * a\n# END Quorvane task \"A\"\n";
  const std::string table =
      "# BEGIN Quorvane task \"lost end\"\n"  // no end line: someone else's
      "MAILTO=me\n" + ours +
      "# END Quorvane task \"B\"\n"  // an end without a begin
      "# BEGIN Quorvane task \"C\"\r\n# END Quorvane task \"C\"\r\n"  // not our line ends
      "5 5 * * * echo \"# BEGIN Quorvane task \\\"D\\\"\"\n"
      "# BEGIN Quorvane task \"a\"\n# END Quorvane task \"a\"";  // same name, other case, no final break
  const auto blocks = qv::FindCronBlocks(table);
  // Only "A" and the final "a" qualify.
  ASSERT_EQ(blocks.size(), 2u);
  // Begin and End span from the BEGIN line through the END line's line break.
  EXPECT_EQ(table.substr(blocks[0].Begin, blocks[0].End - blocks[0].Begin), ours);
  EXPECT_EQ(blocks[1].Name, "a");
  EXPECT_EQ(blocks[1].End, table.size());
  // Names compare without case: the first block of the name is the task.
  EXPECT_EQ(qv::FindCronBlock(blocks, "a"), &blocks[0]);
  EXPECT_EQ(qv::FindCronBlock(blocks, "B"), nullptr);
}

// Arguments typed as one string must reach the program as the same words when sh runs the command
// as built and again after cron's % handling. The printer prints each argument in brackets, and
// its path holds a space.
TEST(CronTable, CommandsReachTheProgramWordForWord) {
  TempDir dir;
  const std::string printer = dir.File("print args.sh");
  qvtest::WriteAll(printer, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  // owner_all makes the printer executable.
  std::filesystem::permissions(printer, std::filesystem::perms::owner_all);
  struct Case {
    const char* typed;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"session=\"/data/my sales.uld\" logfile=\"/data/x.log\"", {"session=/data/my sales.uld", "logfile=/data/x.log"}},
      {"  a   b\t c ", {"a", "b", "c"}},
      {"$(touch pwned) `id` ; rm -rf x | y & z", {"$(touch", "pwned)", "`id`", ";", "rm", "-rf", "x", "|", "y", "&", "z"}},
      {"it's 100% \"a\\\"b\" c\\\\\"d e\" \\\\server\\share\\%x", {"it's", "100%", "a\"b", "c\\d e", "\\\\server\\share\\%x"}},
      {"\"\" x", {"", "x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::SplitParameters(c.typed), c.words) << c.typed;
    qv::TTaskDefinition d;
    d.MakeExecAction().Path = printer;
    d.MakeExecAction().Arguments = c.typed;
    d.MakeExecAction().WorkingDirectory = dir.Path().string();
    // The record path holds a quote and a % so that both survive quoting.
    const std::string command = qv::TaskShellCommand(d, dir.File("it's 100%.run"));
    // As cron hands a line to sh: every "\%" becomes "%".
    std::string cronLine;
    // Writes each % as \% the way the crontab stores it, and the loop below undoes that.
    for (char ch : command) cronLine += ch == '%' ? std::string("\\%") : std::string(1, ch);
    std::string asCronRuns;
    for (std::size_t i = 0; i < cronLine.size(); ++i) {
      if (cronLine[i] == '\\' && i + 1 < cronLine.size() && cronLine[i + 1] == '%') continue;
      asCronRuns += cronLine[i];
    }
    std::string expected;
    for (const auto& w : c.words) expected += "[" + w + "]\n";
    // The built command and the cron-processed one must print the same words.
    EXPECT_EQ(qvtest::PrivateCrontab::Shell("sh -c " + ShellWord(command)), expected) << command;
    EXPECT_EQ(qvtest::PrivateCrontab::Shell("sh -c " + ShellWord(asCronRuns)), expected) << asCronRuns;
    // No pwned file shows that the typed $(touch pwned) was passed as text, not run.
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
  }
  // The record variable reaches the program.
  qv::TTaskDefinition d;
  d.MakeExecAction().Path = "/bin/sh";
  // The record path with its quote must arrive in the environment variable unchanged.
  d.MakeExecAction().Arguments = "-c \"echo $QUORVANE_TASK_RECORD\"";
  EXPECT_EQ(qvtest::PrivateCrontab::Shell("sh -c " + ShellWord(qv::TaskShellCommand(d, "/r/it's.run"))),
            "/r/it's.run\n");

  // What cron cannot carry is refused.
  qv::TTaskDefinition mail;
  mail.Actions.push_back({});
  mail.Actions.back().Kind = qv::TTaskActionKind::Email;
  // An empty definition has no program, and an e-mail action cannot be started by cron.
  const std::pair<qv::TTaskDefinition, const char*> refused[] = {
      {qv::TTaskDefinition{}, "Please choose the program the task runs."},
      {mail, "Cron can only start programs; it cannot send e-mail or show a message."},
  };
  for (const auto& r : refused) {
    try {
      qv::TaskShellCommand(r.first, "/r.run");
      ADD_FAILURE() << r.second;
    } catch (const qv::ETaskScheduler& e) {
      EXPECT_EQ(e.Message(), r.second);
    }
  }
  qv::TTaskDefinition twoLines;
  twoLines.MakeExecAction().Path = "/bin/echo";
  twoLines.MakeExecAction().Arguments = "a\nb";
  // A line break in the arguments cannot be written into a single cron line, so it is refused.
  EXPECT_THROW(qv::TaskShellCommand(twoLines, "/r.run"), qv::ETaskScheduler);
}

}  // namespace
