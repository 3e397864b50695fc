/*
 * Creates temporary files next to the file they will replace, then moves them into place or
 * deletes them. Each name carries the host, the process id and a random word, and
 * CreateTempFileBeside claims it with an exclusive open. TTempFile owns that name until RenameTo
 * or Remove. RemoveStaleTempFiles reads host and pid back out of leftover names and deletes those
 * whose process no longer runs here.
 */
#include "platform/TempFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMark = ".~";
constexpr const char* kSuffix = ".tmp";

std::string RandomWord() {
  static std::atomic<unsigned> serial{0};
  static const unsigned seed = std::random_device{}();
  // A fresh generator per call, seeded from a process-wide random seed, a counter that advances on
  // each call, and the pid.
  std::mt19937 gen(seed ^ (serial++ * 2654435761u) ^ static_cast<unsigned>(::getpid()));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(gen()));
  return buf;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string HostName() {
  char buf[256] = {};
  // gethostname gets one byte less than the zeroed buffer so a cut name stays terminated; a
  // failure or an empty name gives "localhost".
  if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "localhost";
  std::string host(buf);
  // The name becomes part of file names.
  for (char& c : host)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) <= ' ') c = '_';
  return host;
}

bool ProcessAlive(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int CreateTempFileBeside(const std::string& target, std::string& name) {
  struct stat st {};
  // Only a regular file's mode is copied below; a missing target or a directory leaves the new
  // file at 0666 less the umask.
  const bool exists = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::string stem = target + kMark + HostName() + "-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    name = stem + RandomWord() + kSuffix;
    // O_EXCL makes the open fail when the name exists, so no two writers end up with one file.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (exists) (void)::fchmod(fd, st.st_mode & 07777);
      return fd;
    }
    // Only a taken name is retried, up to 101 names in all; any other error returns at once with
    // errno from open.
    if (errno != EEXIST || attempt >= 100) return -1;
  }
}

TTempFile::TTempFile(const std::string& target) {
  const int fd = CreateTempFileBeside(target, Name_);
  if (fd < 0) throw EInOutError("Cannot create file \"" + Name_ + "\": " + std::strerror(errno));
  ::close(fd);
  Owned_ = true;
}

TTempFile::~TTempFile() { Remove(); }

void TTempFile::Remove() {
  if (!Owned_) return;
  // Cleared before the unlink so a second call, or the destructor after RenameTo, does nothing.
  Owned_ = false;
  ::unlink(Name_.c_str());
}

void TTempFile::RenameTo(const std::string& dest) {
  if (!Owned_) throw EInOutError("Cannot write \"" + dest + "\": the temporary file is gone");
  // Without the flush a crash soon after the rename could leave an empty file
  // under the old name on some file systems.
  int err = 0;
  const int fd = ::open(Name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) err = errno;
  if (fd >= 0) ::close(fd);
  if (!err && std::rename(Name_.c_str(), dest.c_str()) != 0) err = errno;
  if (err) {
    Remove();
    throw EInOutError("Cannot write \"" + dest + "\": " + std::strerror(err));
  }
  // A rename between two links of one file does nothing: the name still
  // stands and goes now.
  ::unlink(Name_.c_str());
  Owned_ = false;
}

static int RemoveStaleIn(const fs::path& folder, const std::string& base) {
  int removed = 0;
  std::error_code ec;
  const std::string host = HostName();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool ours = name.compare(0, base.size() + 2, base + kMark) == 0 ||
                      name.compare(0, base.size() + 6, base + ".bak" + kMark) == 0;
    if (!ours || !EndsWith(name, kSuffix)) continue;
    // host-pid-random of the innermost temporary name (a save may put its own
    // temporary file beside another).
    const auto mark = name.rfind(kMark);
    // word lies between the last ".~" and ".tmp": for "a.txt.~box-7-0a1b2c3d.tmp" it is
    // "box-7-0a1b2c3d".
    const std::string word = name.substr(mark + 2, name.size() - mark - 2 - std::strlen(kSuffix));
    const auto r = word.rfind('-');
    if (r == std::string::npos || r == 0) continue;
    // Searching from the right lets the host name contain '-': the last dash precedes the random
    // word, the one before it the pid.
    const auto p = word.rfind('-', r - 1);
    if (p == std::string::npos) continue;
    if (word.substr(0, p) != host) continue;
    char* stop = nullptr;
    const std::string pidText = word.substr(p + 1, r - p - 1);
    const long pid = std::strtol(pidText.c_str(), &stop, 10);
    // The pid text must parse completely; files of this process or of a live one are kept.
    if (pidText.empty() || *stop || pid == long(::getpid()) || ProcessAlive(pid)) continue;
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

int RemoveStaleTempFiles(const std::string& target) {
  const fs::path path(target);
  // A bare file name is looked for in the current directory.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return RemoveStaleIn(folder, path.filename().string());
}

}  // namespace qv
