/*
 * Runs TCronTaskScheduler against a private crontab, set up in a temporary folder, behind the real
 * crontab program: tasks are added, listed, changed, run and deleted, and the crontab text is
 * checked after each step. The fixture saves an item by filling its Definition and calling
 * Deactivate(true), and reads tasks back through Refresh and ActivateItem. Job scripts wrap their
 * command with a run record, and the scheduler derives Status and MostRecentRunTime from that
 * record. Further tests cover lines the scheduler does not own, edits made by other programs in
 * the meantime, crontab failures, and triggers or actions cron cannot express.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <thread>

#include "../support/Files.h"
#include "PrivateCrontab.h"
#include "TaskTestUtil.h"
#include "platform/CronTable.h"
#include "platform/CronTaskScheduler.h"
#include "platform/DateTime.h"
#include "platform/TaskRunRecord.h"

namespace {

namespace fs = std::filesystem;
using qv::TTaskStatus;
using qv::TTaskTrigger;
using qv::TTriggerKind;
using qvtest::At;
using qvtest::Trigger;
using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

// A zero TDateTime stands for no run time.
std::string Text(qv::TDateTime v) { return v == 0 ? "Never" : qv::FormatIsoDateTime(v); }

// A crontab of the test's own behind the real crontab program.
class CronScheduler : public ::testing::Test {
 protected:
  // The test is skipped, not failed, when no private crontab can be set up; the scheduler is built
  // only after the crontab program and record folder are known.
  void SetUp() override {
    cron = std::make_unique<qvtest::PrivateCrontab>(dir);
    const std::string why = cron->Unavailable();
    if (!why.empty()) GTEST_SKIP() << "no private crontab on this machine: " << why;
    settings.Program = cron->Program();
    settings.RecordFolder = dir.File("records");
    scheduler = std::make_unique<qv::TCronTaskScheduler>(settings);
  }

  // A script like the program's batch files: it writes the run record
  // around its command, which leaves a mark (and waits for "go" if asked).
  std::string Job(const std::string& name, bool waitForGo = false) {
    const std::string file = dir.File(name + ".sh");
    std::string command = "echo ran >> '" + dir.File(name + ".mark") + "'";
    // The script polls every 0.05 s for the "go" file, so a test can hold it running for as long
    // as it needs.
    if (waitForGo) command = "while [ ! -e '" + dir.File("go") + "' ]; do sleep 0.05; done\n" + command;
    WriteAll(file, qv::WrapWithRunRecord(command) + "\n");
    // Execute permission is needed because the script is started as a program, not passed to a
    // shell.
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }

  qv::TTaskDefinition Definition(const TTaskTrigger& trigger, const std::string& program) {
    qv::TTaskDefinition d;
    d.MakeExecAction().Path = program;
    d.Triggers = {trigger};
    d.Creator = "tester";
    // The account must be the crontab's owner; any other name is refused on save.
    d.AccountName = scheduler->Owner();
    d.Comment = "made by a test";
    return d;
  }

  void Add(const std::string& name, const qv::TTaskDefinition& d) {
    auto item = scheduler->CreateItem(name);
    item->Definition = d;
    // Deactivate(true) is what writes the item into the crontab.
    item->Deactivate(true);
  }

  // Refresh rebuilds the item list, so the pointer returned is valid only until the next Refresh.
  qv::TTaskItem* Listed(const std::string& name) {
    scheduler->Refresh();
    for (std::size_t i = 0; i < scheduler->Count(); ++i)
      if (scheduler->Item(i).Name() == name) return &scheduler->Item(i);
    return nullptr;
  }

  // Waits (at most 10 s) until the task's run has ended.
  bool Finished(qv::TTaskItem& item) {
    // 200 checks, 50 ms apart, bound the wait at 10 s.
    for (int i = 0; i < 200; ++i) {
      if (item.Status() == TTaskStatus::Ready) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Only ETaskScheduler is caught; any other exception fails the test, and a call that does not
  // throw gives "(no error)".
  std::string MessageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const qv::ETaskScheduler& e) {
      return e.Message();
    }
    return "(no error)";
  }

  // dir is declared first, so it is built before SetUp uses it and destroyed after the crontab and
  // scheduler that refer to it.
  TempDir dir;
  std::unique_ptr<qvtest::PrivateCrontab> cron;
  qv::TCrontabSettings settings;
  std::unique_ptr<qv::TCronTaskScheduler> scheduler;
};

// 2030-01-07 is a Monday; every task begins then, so its next run is fixed.
TEST_F(CronScheduler, EachExpressibleKindIsAddedListedChangedRunAndDeleted) {
  // A cron line gives minute, hour, day of month, month and weekday, so 09:00 on 7 January reads
  // "0 9 7 1 *"; month masks count January as bit 1, so mask 2 yields month 2.
  const qv::TDateTime begin = At(2030, 1, 7, 9, 0);
  struct Case {
    const char* name;
    TTaskTrigger trigger;
    const char* schedule;
    const char* next;
  };
  const Case cases[] = {
      {"once", Trigger(TTriggerKind::Once, begin), "0 9 7 1 *", "2030-01-07 09:00:00"},
      {"daily", Trigger(TTriggerKind::Daily, begin), "0 9 * * *", "2030-01-07 09:00:00"},
      {"every 3 days", Trigger(TTriggerKind::Daily, begin, 3), "0 9 * * *", "2030-01-07 09:00:00"},
      {"weekly", Trigger(TTriggerKind::Weekly, begin, 1, qv::kTuesday | qv::kThursday), "0 9 * * 2,4",
       "2030-01-08 09:00:00"},
      {"every 2 weeks", Trigger(TTriggerKind::Weekly, begin, 2, qv::kSunday), "0 9 * * 0", "2030-01-20 09:00:00"},
      {"monthly by day", Trigger(TTriggerKind::MonthlyByDay, begin, 1, 0, qv::DayBit(15), 2), "0 9 15 2 *",
       "2030-02-15 09:00:00"},
      {"monthly by weekday", Trigger(TTriggerKind::MonthlyByWeekday, begin, 1, qv::kThursday, 0, 1 | 2, qv::kLastWeek),
       "0 9 * 1,2 4", "2030-01-31 09:00:00"},
      {"at system start", Trigger(TTriggerKind::AtSystemStart, begin), "@reboot", "Never"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qv::TTaskDefinition d = Definition(c.trigger, Job(c.name));
    Add(c.name, d);
    const std::string table = cron->List();
    // Each task is stored as a block that opens with a comment line naming it.
    EXPECT_NE(table.find("# BEGIN Quorvane task \"" + std::string(c.name) + "\"\n"), std::string::npos) << table;
    EXPECT_NE(table.find(std::string("\n") + c.schedule + " "), std::string::npos) << table;

    qv::TTaskItem* item = Listed(c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Definition == d);
    EXPECT_EQ(item->TriggerText(), qv::TriggerText(c.trigger));
    EXPECT_EQ(Text(item->NextRunTime()), c.next);
    EXPECT_EQ(item->Status(), TTaskStatus::HasNotRun);
    EXPECT_EQ(item->MostRecentRunTime(), 0);

    // Change: an hour later, another comment.
    auto changed = scheduler->ActivateItem(c.name);
    ASSERT_TRUE(changed);
    // Adding 1/24 of a day moves the start one hour later, to 10:00.
    changed->Definition.Triggers[0].StartTime += 1.0 / 24;
    changed->Definition.Comment = "changed";
    changed->Deactivate(true);
    item = Listed(c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Definition.Comment, "changed");
    if (c.trigger.Kind != TTriggerKind::AtSystemStart) {
      // c.schedule + 4 skips the leading "0 9 " and leaves the remaining fields; for "once" the
      // changed line must start "0 10 7 1 * ".
      EXPECT_NE(cron->List().find(std::string("\n0 10 ") + (c.schedule + 4) + " "), std::string::npos) << cron->List();
      EXPECT_EQ(qv::FormatIsoTime(item->NextRunTime()), "10:00:00");
    }

    // Run now: the script runs detached and its record gives the last run.
    const qv::TDateTime before = qv::NowDateTime();
    item->Run();
    ASSERT_TRUE(Finished(*item)) << static_cast<int>(item->Status());
    EXPECT_EQ(ReadAll(dir.File(std::string(c.name) + ".mark")), "ran\n");
    // Run records store whole Unix seconds, so the start time may be up to one second earlier than
    // before.
    EXPECT_GE(item->MostRecentRunTime(), before - 1.0 / 86400);
    EXPECT_LE(item->MostRecentRunTime(), qv::NowDateTime());

    scheduler->DeleteTask(c.name);
    EXPECT_EQ(scheduler->ActivateItem(c.name), nullptr);
    EXPECT_EQ(cron->List().find(c.name), std::string::npos);
  }
  EXPECT_EQ(cron->List(), "");
  // Deleting a task takes its run record along.
  EXPECT_TRUE(fs::is_empty(settings.RecordFolder));
  // After the loop the name no longer exists, so deleting it again raises the scheduler's error.
  EXPECT_EQ(MessageOf([&] { scheduler->DeleteTask("once"); }), "The task \"once\" does not exist.");
}

TEST_F(CronScheduler, ForeignLinesSurviveByteForByte) {
  // A carriage return and a backspace, which "crontab -l" shows as the texts
  // "\r" and "\b", next to those very texts written by hand.
  const std::string foreign =
      "# my own jobs\r\n"
      "MAILTO=\"me@example.org\"\n"
      "\n"
      "\t# indented, trailing blanks, a back\bspace   \n"
      "*/5 * * * * /usr/bin/backup --quiet 2>&1 | sed 's/\\r$//' | logger -t 'backup 100\\%'\n"
      "# BEGIN Quorvane task \"orphan\"\n"
      "@weekly echo 'a begin line without its end is not ours'\n"
      "   \n";
  // The foreign text holds a CR before LF, a real backspace, the escaped texts "\r" and "\%",
  // blank lines and a BEGIN line with no end; the table must keep all of it byte for byte.
  ASSERT_TRUE(cron->Install(foreign, dir));
  ASSERT_EQ(cron->Table(), foreign);
  const qv::TTaskTrigger daily = Trigger(TTriggerKind::Daily, At(2030, 1, 7, 9, 0));
  Add("A", Definition(daily, Job("a")));
  Add("B", Definition(daily, Job("b")));
  // Names are compared without regard to case, so "a" finds task A and "b" deletes task B.
  auto a = scheduler->ActivateItem("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Name(), "A");
  // A comment spanning two lines must come back unchanged after a Refresh.
  a->Definition.Comment = "new comment\nover two lines";
  a->Deactivate(true);
  EXPECT_EQ(cron->Table().substr(0, foreign.size()), foreign);
  scheduler->Refresh();
  ASSERT_EQ(scheduler->Count(), 2u);
  EXPECT_EQ(scheduler->Item(0).Definition.Comment, "new comment\nover two lines");
  scheduler->DeleteTask("A");
  scheduler->DeleteTask("b");
  EXPECT_EQ(cron->Table(), foreign);
}

TEST_F(CronScheduler, ATableEditedMeanwhileIsNotOverwritten) {
  const qv::TTaskTrigger daily = Trigger(TTriggerKind::Daily, At(2030, 1, 7, 9, 0));
  Add("A", Definition(daily, Job("a")));
  auto item = scheduler->ActivateItem("A");
  ASSERT_TRUE(item);

  // Another program adds a line: our change is merged, theirs stays.
  ASSERT_TRUE(cron->Install(cron->List() + "0 3 * * * /usr/bin/other\n", dir));
  item->Definition.Comment = "mine";
  item->Deactivate(true);
  std::string table = cron->List();
  EXPECT_NE(table.find("\n0 3 * * * /usr/bin/other\n"), std::string::npos) << table;
  EXPECT_NE(table.find("# Quorvane.Comment: mine\n"), std::string::npos) << table;

  // Another program changes this very task: ours is refused, theirs stays.
  table.replace(table.find("Comment: mine"), 13, "Comment: theirs");
  ASSERT_TRUE(cron->Install(table, dir));
  item->Definition.Creator = "me";
  EXPECT_EQ(MessageOf([&] { item->Deactivate(true); }),
            "The task \"A\" was changed by another program after it was opened; open it again to see the change. "
            "It was not saved.");
  EXPECT_EQ(cron->List(), table);
  // Activate reloads the task from the crontab, after which a save is accepted again.
  item->Activate();
  EXPECT_EQ(item->Definition.Comment, "theirs");
  item->Definition.Creator = "me";
  item->Deactivate(true);
  EXPECT_NE(cron->List().find("# Quorvane.Creator: me\n"), std::string::npos);

  // Another program deletes it.
  ASSERT_TRUE(cron->Install("0 3 * * * /usr/bin/other\n", dir));
  EXPECT_EQ(MessageOf([&] { item->Deactivate(true); }),
            "The task \"A\" was deleted by another program after it was opened; it was not saved.");
  EXPECT_EQ(cron->List(), "0 3 * * * /usr/bin/other\n");

  // Another program makes a task of the name while ours is being made.
  auto fresh = scheduler->CreateItem("B");
  fresh->Definition = Definition(daily, Job("b"));
  qv::TCrontabSettings other = settings;
  // A second scheduler over the same crontab stands in for another program creating a task of the
  // same name.
  qv::TCronTaskScheduler second(other);
  auto theirs = second.CreateItem("b");
  theirs->Definition = Definition(daily, Job("theirs"));
  theirs->Deactivate(true);
  const std::string before = cron->List();
  // "B" and "b" count as the same name, so the save is refused and the table stays as it was.
  EXPECT_EQ(MessageOf([&] { fresh->Deactivate(true); }), "A task named \"b\" already exists; it was not replaced.");
  EXPECT_EQ(cron->List(), before);
  EXPECT_EQ(MessageOf([&] { scheduler->CreateItem("B"); }), "A task named \"b\" already exists.");
}

TEST_F(CronScheduler, AFailingCrontabLeavesTheOldTableAndSaysWhy) {
  const qv::TTaskTrigger daily = Trigger(TTriggerKind::Daily, At(2030, 1, 7, 9, 0));
  Add("A", Definition(daily, Job("a")));
  // A line crontab itself rejects, put into the spool by hand: every
  // install of the whole table now fails inside crontab.
  const std::string spool = cron->SpoolFile();
  // Every install rewrites the whole table, so one line that crontab rejects makes each later save
  // or delete fail.
  WriteAll(spool, ReadAll(spool) + "this is not a cron line\n");
  const std::string kept = ReadAll(spool);
  auto item = scheduler->ActivateItem("A");
  ASSERT_TRUE(item);
  item->Definition.Comment = "x";
  std::string message = MessageOf([&] { item->Deactivate(true); });
  // The message must begin with this text; rfind at position 0 checks the prefix.
  EXPECT_EQ(message.rfind("Cannot write the crontab; it is left as it was: ", 0), 0u) << message;
  EXPECT_NE(message.find("errors in crontab file, can't install."), std::string::npos) << message;
  EXPECT_EQ(ReadAll(spool), kept);
  message = MessageOf([&] { scheduler->DeleteTask("A"); });
  EXPECT_NE(message.find("errors in crontab file, can't install."), std::string::npos) << message;
  EXPECT_EQ(ReadAll(spool), kept);

  // No crontab program at all.
  qv::TCrontabSettings missing = settings;
  missing.Program = dir.File("no-such-crontab");
  qv::TCronTaskScheduler nowhere(missing);
  EXPECT_EQ(MessageOf([&] { nowhere.Refresh(); }),
            "Cannot read the crontab: Cannot run \"" + missing.Program + "\": No such file or directory");
  EXPECT_EQ(ReadAll(spool), kept);
}

// Each refused definition must leave the table exactly as installed.
TEST_F(CronScheduler, WhatCronCannotDoIsRefusedAndNothingWritten) {
  ASSERT_TRUE(cron->Install("# nothing of ours\n", dir));
  const qv::TDateTime begin = At(2030, 1, 7, 9, 0);
  struct Case {
    qv::TTaskDefinition definition;
    std::string message;
  };
  std::vector<Case> cases;
  const std::pair<TTriggerKind, const char*> events[] = {
      {TTriggerKind::AtLogon, "at log on"}, {TTriggerKind::OnIdle, "when the computer is idle"},
      {TTriggerKind::OnWorkstationLock, "on workstation lock"}};
  for (const auto& e : events)
    cases.push_back({Definition(Trigger(e.first, begin), "/bin/true"),
                     std::string("Cron cannot start a task ") + e.second +
                         ". Choose one time only, daily, weekly, monthly or when the computer starts."});
  qv::TTaskDefinition other = Definition(Trigger(TTriggerKind::Daily, begin), "/bin/true");
  other.AccountName = scheduler->Owner() + "x";
  cases.push_back({other, "Tasks in the crontab of \"" + scheduler->Owner() + "\" run as that user, not as \"" +
                              other.AccountName + "\"."});
  qv::TTaskDefinition message = Definition(Trigger(TTriggerKind::Daily, begin), "/bin/true");
  message.Actions.push_back({});
  message.Actions.back().Kind = qv::TTaskActionKind::Message;
  cases.push_back({message, "Cron can only start programs; it cannot send e-mail or show a message."});
  // A command of about a thousand characters is refused; only part of the message is checked.
  qv::TTaskDefinition longCommand = Definition(Trigger(TTriggerKind::Daily, begin), "/bin/" + std::string(1000, 'x'));
  cases.push_back({longCommand, ""});
  for (const auto& c : cases) {
    auto item = scheduler->CreateItem("refused");
    item->Definition = c.definition;
    const std::string m = MessageOf([&] { item->Deactivate(true); });
    if (c.message.empty()) {
      EXPECT_NE(m.find("is too long for cron"), std::string::npos) << m;
    }
    else EXPECT_EQ(m, c.message);
    EXPECT_EQ(cron->List(), "# nothing of ours\n");
  }
  EXPECT_EQ(MessageOf([&] { scheduler->CreateItem("two\nlines"); }),
            "A task name cannot hold line breaks or other control characters.");
  EXPECT_EQ(MessageOf([&] { scheduler->CreateItem("  "); }), "Please enter a task name.");
}

TEST_F(CronScheduler, StatusAndLastRunComeFromTheRunRecord) {
  const qv::TDateTime begin = At(2030, 1, 7, 9, 0);
  // The child exits at once and is reaped, so its pid names a process that has ended.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  struct Case {
    const char* name;
    std::string record;  // "" for none
    TTriggerKind kind;
    bool enabled;
    TTaskStatus status;
  };
  // The test's own pid is alive while the test runs, so a record holding it without a finish line
  // reads as Running.
  const std::string self = std::to_string(::getpid());
  const Case cases[] = {
      {"never run", "", TTriggerKind::Daily, true, TTaskStatus::HasNotRun},
      {"running", "started=1700000000\npid=" + self + "\n", TTriggerKind::Daily, true, TTaskStatus::Running},
      {"killed", "started=1700000000\npid=" + std::to_string(dead) + "\n", TTriggerKind::Daily, true,
       TTaskStatus::Terminated},
      {"ran", "started=1700000000\npid=1\nfinished=1700000060\nexit=0\n", TTriggerKind::Daily, true,
       TTaskStatus::Ready},
      {"disabled", "started=1700000000\npid=1\nfinished=1700000060\nexit=0\n", TTriggerKind::Daily, false,
       TTaskStatus::Disabled},
      {"past once", "started=1700000000\npid=1\nfinished=1700000060\nexit=0\n", TTriggerKind::Once, true,
       TTaskStatus::NoMoreRuns},
      {"at start", "", TTriggerKind::AtSystemStart, true, TTaskStatus::HasNotRun},
  };
  for (const auto& c : cases) {
    qv::TTaskDefinition d =
        Definition(Trigger(c.kind, c.kind == TTriggerKind::Once ? At(2020, 1, 1, 9, 0) : begin), "/bin/true");
    if (!c.enabled) d.Settings &= ~qv::kSettingEnabled;
    Add(c.name, d);
  }
  qv::TTaskDefinition none = Definition(Trigger(TTriggerKind::Daily, begin), "/bin/true");
  none.Triggers.clear();
  Add("no triggers", none);
  Add("damaged", Definition(Trigger(TTriggerKind::Daily, begin), "/bin/true"));
  std::string table = cron->List();
  // "damaged" is added last, so the last "kind=Daily" (10 characters) belongs to its block, and
  // Hourly is no kind the scheduler reads.
  const auto at = table.rfind("kind=Daily");
  table.replace(at, 10, "kind=Hourly");
  ASSERT_TRUE(cron->Install(table, dir));

  scheduler->Refresh();
  for (const auto& c : cases) {
    auto item = scheduler->ActivateItem(c.name);
    ASSERT_TRUE(item) << c.name;
    // The record file named in the task's own block.
    const std::string list = cron->List();
    const auto blocks = qv::FindCronBlocks(list);
    const auto* b = qv::FindCronBlock(blocks, c.name);
    ASSERT_NE(b, nullptr);
    // The record path is read from the task's own block and must lie in the configured record
    // folder.
    const std::string record = qv::ParseCronBlock(list.substr(b->Begin, b->End - b->Begin)).RecordFile;
    EXPECT_EQ(fs::path(record).parent_path(), fs::path(settings.RecordFolder));
    if (!c.record.empty()) WriteAll(record, c.record);
    EXPECT_EQ(item->Status(), c.status) << c.name;
    // The last run time comes from the record's started value, not from its finished value.
    EXPECT_EQ(item->MostRecentRunTime(), c.record.empty() ? 0 : qv::UnixTimeToDateTime(1700000000)) << c.name;
  }
  EXPECT_EQ(scheduler->ActivateItem("no triggers")->Status(), TTaskStatus::NotScheduled);
  EXPECT_EQ(scheduler->ActivateItem("damaged")->Status(), TTaskStatus::NoValidTriggers);
  EXPECT_EQ(scheduler->ActivateItem("disabled")->NextRunTime(), 0);
  EXPECT_EQ(MessageOf([&] { scheduler->ActivateItem("disabled")->Run(); }), "The task \"disabled\" is disabled.");
}

TEST_F(CronScheduler, RunDoesNotWaitAndTheTaskShowsRunning) {
  Add("slow", Definition(Trigger(TTriggerKind::Daily, At(2030, 1, 7, 9, 0)), Job("slow", true)));
  auto item = scheduler->ActivateItem("slow");
  ASSERT_TRUE(item);
  // Run returns while the script is still waiting, so Status is polled for up to 10 s until it
  // shows Running.
  item->Run();  // returns while the script still waits for "go"
  bool running = false;
  for (int i = 0; i < 200 && !running; ++i) {
    running = item->Status() == TTaskStatus::Running;
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(running);
  EXPECT_FALSE(fs::exists(dir.File("slow.mark")));
  // Creating the go file lets the script leave its loop and write the mark.
  WriteAll(dir.File("go"), "");
  ASSERT_TRUE(Finished(*item));
  EXPECT_EQ(ReadAll(dir.File("slow.mark")), "ran\n");
  // A new item runs nothing before it is saved.
  auto fresh = scheduler->CreateItem("fresh");
  // An item that was never saved has no crontab entry to run.
  EXPECT_EQ(MessageOf([&] { fresh->Run(); }), "The task \"fresh\" is not saved yet.");
}

}  // namespace
