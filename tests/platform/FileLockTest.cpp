// Lock files and temporary files beside a file: one holder at a time, the file
// of a dead holder taken over, names never shared, and nothing left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "../TestHome.h"
#include "platform/FileLock.h"
#include "platform/TempFile.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

// The id of a process that has ended (and been reaped).
long DeadPid() {
  // Forks a child that exits at once and reaps it, so the returned id belongs to a process that
  // has ended.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(FileLock, OneHolderAtATimeAndTheFileGoesWithTheLock) {
  TempDir dir;
  const std::string book = dir.File("book.xlsx");
  // Both lock objects live in this one process, so the owner b reads back is this process.
  qv::TFileLock a(book), b(book);
  ASSERT_TRUE(a.TryAcquire());
  // Pid 0 in Previous means no earlier lock file was taken over.
  EXPECT_EQ(a.Previous().Pid, 0);
  EXPECT_FALSE(b.TryAcquire());
  const qv::TLockOwner owner = b.Owner();
  EXPECT_EQ(owner.Pid, long(::getpid()));
  EXPECT_EQ(owner.Host, qv::HostName());
  EXPECT_EQ(owner.Started, qv::CurrentLockOwner().Started);
  // rfind at position 0 matches only at the start, so this checks the text's opening words.
  EXPECT_EQ(owner.Text().rfind("process " + std::to_string(::getpid()) + " on ", 0), 0u) << owner.Text();
  a.Release();
  // Release deletes the lock file, so b's acquire below finds no previous owner.
  EXPECT_FALSE(fs::exists(book + ".lock"));
  ASSERT_TRUE(b.TryAcquire());
  EXPECT_EQ(b.Previous().Pid, 0);
  b.Release();
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(FileLock, LockFileOfAnEndedHolderIsTakenOver) {
  TempDir dir;
  const std::string book = dir.File("book.xlsx");
  const long dead = DeadPid();
  // A lock file naming the ended process on this host counts as stale.
  WriteAll(book + ".lock", "pid=" + std::to_string(dead) + "\nhost=" + qv::HostName() + "\nstarted=2020-01-01 00:00:00\n");
  qv::TFileLock lock(book);
  ASSERT_TRUE(lock.TryAcquire());
  EXPECT_EQ(lock.Previous().Pid, dead);
  EXPECT_EQ(lock.Previous().Started, "2020-01-01 00:00:00");
  EXPECT_NE(ReadAll(book + ".lock").find("pid=" + std::to_string(::getpid()) + "\n"), std::string::npos);
}

TEST(TempFile, UniqueExclusiveNamesRemovedUnlessRenamed) {
  TempDir dir;
  const std::string book = dir.File("book.xlsx");
  WriteAll(book, "old");
  std::set<std::string> names;
  {
    qv::TTempFile a(book), b(book);
    names = {a.Name(), b.Name()};
    EXPECT_EQ(names.size(), 2u);
    for (const auto& n : names) EXPECT_EQ(n.rfind(book + ".~", 0), 0u) << n;
    WriteAll(b.Name(), "new");
    // The rename replaces the old contents; a's name goes when a leaves scope.
    b.RenameTo(book);
  }
  EXPECT_EQ(ReadAll(book), "new");
  for (const auto& n : names) EXPECT_FALSE(fs::exists(n)) << n;
  // Renaming over another link of the same file still leaves no temporary name.
  {
    qv::TTempFile c(book + ".bak");
    fs::remove(c.Name());
    // POSIX rename does nothing when both names are links to one file, so the temporary name has
    // to be removed some other way.
    fs::create_hard_link(book, c.Name());
    fs::create_hard_link(book, book + ".bak");
    c.RenameTo(book + ".bak");
    EXPECT_FALSE(fs::exists(c.Name()));
  }
}

TEST(TempFile, StaleFilesOfEndedProcessesAreRemoved) {
  TempDir dir;
  const std::string book = dir.File("book.xlsx");
  const std::string host = qv::HostName();
  // The parent runs as long as this test does, so its id marks a live owner.
  const std::string dead = std::to_string(DeadPid()), live = std::to_string(::getppid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"book.xlsx.~" + host + "-" + dead + "-0a1b2c3d.tmp", true},
      {"book.xlsx.bak.~" + host + "-" + dead + "-0a1b2c3d.tmp", true},
      {"book.xlsx.~" + host + "-" + live + "-0a1b2c3d.tmp", false},         // its process runs
      {"book.xlsx.~other-host-" + dead + "-0a1b2c3d.tmp", false},           // not ours to judge
      {"other.xlsx.~" + host + "-" + dead + "-0a1b2c3d.tmp", false},        // another file's
      {"book.xlsx.~" + host + "-" + dead + "-0a1b2c3d.tmp.keep", false},    // not a temporary name
  };
  for (const auto& c : cases) WriteAll(dir.File(c.name), "x");
  // Only the first two cases qualify: this host, an ended process, and a temporary name beside the
  // book or beside a name that extends it.
  EXPECT_EQ(qv::RemoveStaleTempFiles(book), 2);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.File(c.name)), !c.removed) << c.name;
}

}  // namespace
