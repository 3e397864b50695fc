/*
 * Runs external programs with fork and execve and reports start failures back through a
 * close-on-exec pipe. The child writes its errno there if setup or exec fails, and a successful
 * exec closes the pipe, so the parent reads end of file. RunProcess keeps the child attached,
 * drains its standard output and error together and then reaps it. StartDetached forks twice so
 * the program is reparented away from this process. The program lookup and the argument and
 * environment arrays are all prepared before fork.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

// The program file, found in PATH the way a shell would; searched before
// forking because only a few calls are safe in the child of a threaded program.
std::string ResolveProgram(const std::string& name) {
  if (name.empty()) throw Exception("Cannot run a program without a name");
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH element means the current folder: "a::b" tries a, . and b in turn, and a
    // trailing colon adds . as well.
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw Exception("Cannot run \"" + name + "\": " + std::strerror(ENOENT));
}

struct Pipe {
  int Read = -1;
  int Write = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec keeps these ends out of the started program; the child's dup2 copies on 0 to 2
    // do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw Exception(std::string("Cannot create a pipe: ") + std::strerror(errno));
    Read = fds[0];
    Write = fds[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (Read >= 0) ::close(Read);
    Read = -1;
  }
  void CloseWrite() {
    if (Write >= 0) ::close(Write);
    Write = -1;
  }
};

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  // The pointers point into the strings of argv, so those strings must stay alive and unchanged
  // until execve.
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// This process's environment with the entries replaced or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so a change "PATH=/x" replaces PATH but not PATHEXT.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& c : changes) replaced = replaced || c.compare(0, name.size(), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// Child side: no other descriptor of ours reaches the program, and it starts
// with the signal mask and SIGPIPE of a fresh process (exec keeps both).
void PrepareChild() {
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
}

[[noreturn]] void ExecOrReport(const char* program, char* const* argv, char* const* envp, int errorFd) {
  ::execve(program, argv, envp);
  const int err = errno;
  // execve returns only on failure. Its errno goes to the parent, and _exit skips exit handlers
  // and the stdio buffers copied from the parent.
  ssize_t ignored = ::write(errorFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// The errno a child reported before exec, or 0 once exec closed the pipe.
int ReadStartError(int fd) {
  int err = 0;
  ssize_t n;
  do {
    n = ::read(fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  // A short read or end of file counts as success, so a child that ends without writing is not
  // reported here.
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string StartFailure(const std::string& program, int err) {
  return "Cannot run \"" + program + "\": " + std::strerror(err);
}

}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (argv.empty()) throw Exception("Cannot run a program without a name");
  const std::string program = ResolveProgram(argv[0]);
  std::vector<char*> args = ArgvOf(argv);
  const std::vector<std::string> envStrings = EnvironmentWith(environment);
  std::vector<char*> envp = ArgvOf(envStrings);
  Pipe out, err, start;
  const pid_t pid = ::fork();
  if (pid < 0) throw Exception(StartFailure(argv[0], errno));
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out.Write, 1) < 0 || ::dup2(err.Write, 2) < 0) {
      const int e = errno;
      ssize_t ignored = ::write(start.Write, &e, sizeof e);
      (void)ignored;
      ::_exit(127);
    }
    // Runs after the dup2 calls, so 0 to 2 stay open; the start pipe's write end is only marked
    // close-on-exec, so ExecOrReport can still report through it.
    PrepareChild();
    ExecOrReport(program.c_str(), args.data(), envp.data(), start.Write);
  }
  // The parent must drop its write ends, or the reads below would never see end of file.
  out.CloseWrite();
  err.CloseWrite();
  start.CloseWrite();
  // Blocks until the child has exec'd or failed; a failed child is reaped before throwing.
  if (const int e = ReadStartError(start.Read)) {
    WaitFor(pid);
    throw Exception(StartFailure(argv[0], e));
  }

  TProcessResult result;
  pollfd fds[2] = {{out.Read, POLLIN, 0}, {err.Read, POLLIN, 0}};
  std::string* sinks[2] = {&result.Output, &result.Errors};
  int open = 2;
  char buffer[4096];
  // Both pipes are read as data arrives, so a child that fills one pipe while the other is idle
  // does not stall; poll ignores an fd set to -1.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // The child is reaped only after both pipes are drained, so the output is complete.
  result.ExitCode = WaitFor(pid);
  return result;
}

void StartDetached(const std::vector<std::string>& argv, const std::string& workDir) {
  if (argv.empty()) throw Exception("Cannot run a program without a name");
  const std::string program = ResolveProgram(argv[0]);
  std::vector<char*> args = ArgvOf(argv);
  Pipe start;
  const pid_t pid = ::fork();
  if (pid < 0) throw Exception(StartFailure(argv[0], errno));
  if (pid == 0) {
    // A second fork leaves the program to init: no zombie here, and it
    // lives on after this process ends.
    ::setsid();
    // A failure of this fork is reported through the start pipe; either way, the intermediate
    // child then exits 0.
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int e = errno;
        ssize_t ignored = ::write(start.Write, &e, sizeof e);
        (void)ignored;
      }
      ::_exit(0);
    }
    const int null = ::open("/dev/null", O_RDWR);
    if ((!workDir.empty() && ::chdir(workDir.c_str()) != 0) || null < 0 || ::dup2(null, 0) < 0 ||
        ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
      const int e = errno;
      ssize_t ignored = ::write(start.Write, &e, sizeof e);
      (void)ignored;
      ::_exit(127);
    }
    PrepareChild();
    // The program gets this process's environment unchanged.
    ExecOrReport(program.c_str(), args.data(), environ, start.Write);
  }
  start.CloseWrite();
  // Reaps the intermediate child, which exits right after forking; the read then waits for the
  // grandchild's exec or its errno.
  WaitFor(pid);
  if (const int e = ReadStartError(start.Read)) throw Exception(StartFailure(argv[0], e));
}

}  // namespace qv
