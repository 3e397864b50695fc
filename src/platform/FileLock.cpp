#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/TempFile.h"

namespace qv {

namespace {

std::string UtcText(std::time_t t) {
  std::tm tm {};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The process's start from the boot time and its start tick, so the same
// process always gives the same text; the present time when /proc says nothing.
std::time_t ProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  std::ifstream sys("/proc/stat");
  std::string key;
  long long boot = 0;
  while (sys >> key) {
    if (key == "btime") {
      sys >> boot;
      break;
    }
    sys.ignore(1 << 20, '\n');
  }
  if (close == std::string::npos || boot <= 0) return std::time(nullptr);
  // Fields after the command: state is field 3, starttime field 22.
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(rest >> ticks)) return std::time(nullptr);
  const long hz = ::sysconf(_SC_CLK_TCK);
  return static_cast<std::time_t>(boot + static_cast<long long>(ticks / static_cast<unsigned long long>(hz > 0 ? hz : 100)));
}

std::string OwnerBytes(const TLockOwner& o) {
  return "pid=" + std::to_string(o.Pid) + "\nhost=" + o.Host + "\nstarted=" + o.Started + "\n";
}

TLockOwner ParseOwner(const std::string& bytes) {
  TLockOwner o;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "pid") o.Pid = std::atol(value.c_str());
    else if (key == "host") o.Host = value;
    else if (key == "started") o.Started = value;
  }
  return o;
}

std::string ReadFd(int fd) {
  std::string bytes;
  char buf[512];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    at += n;
    if (bytes.size() > 4096) break;
  }
  return bytes;
}

}  // namespace

std::string TLockOwner::Text() const {
  if (Pid <= 0) return "another process";
  std::string t = "process " + std::to_string(Pid);
  if (!Host.empty()) t += " on " + Host;
  if (!Started.empty()) t += ", started " + Started + " UTC";
  return t;
}

TLockOwner CurrentLockOwner() {
  static const TLockOwner self = [] {
    TLockOwner o;
    o.Pid = static_cast<long>(::getpid());
    o.Host = HostName();
    o.Started = UtcText(ProcessStart());
    return o;
  }();
  return self;
}

TFileLock::TFileLock(const std::string& file) : LockName_(file + ".lock") {}

TFileLock::~TFileLock() { Release(); }

bool TFileLock::TryAcquire() {
  if (Held()) return true;
  for (;;) {
    const int fd = ::open(LockName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw EInOutError("Cannot create the lock file \"" + LockName_ + "\": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK || err == EINTR) return false;
      throw EInOutError("Cannot lock \"" + LockName_ + "\": " + std::strerror(err));
    }
    // The holder before us may have removed the file between our open and our
    // lock: then we hold a lock on a name nobody else sees, and start again.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::stat(LockName_.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    Previous_ = ParseOwner(ReadFd(fd));
    const std::string bytes = OwnerBytes(CurrentLockOwner());
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      const int err = errno;
      ::unlink(LockName_.c_str());
      ::close(fd);
      throw EInOutError("Cannot write the lock file \"" + LockName_ + "\": " + std::strerror(err));
    }
    Fd_ = fd;
    return true;
  }
}

void TFileLock::Release() {
  if (Fd_ < 0) return;
  // Removed while still held, so a waiter never takes a lock on a file that is
  // about to go.
  ::unlink(LockName_.c_str());
  ::close(Fd_);
  Fd_ = -1;
}

TLockOwner TFileLock::Owner() const {
  const int fd = ::open(LockName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const TLockOwner o = ParseOwner(ReadFd(fd));
  ::close(fd);
  return o;
}

}  // namespace qv
