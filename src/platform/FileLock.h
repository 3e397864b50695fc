#pragma once
// An advisory lock on a file, shared by every process that honours it: a lock
// file beside the file (name + ".lock") that records who holds it. Holding is
// an exclusive flock on that lock file, so the kernel lets it go when the
// holder ends in any way, a kill included; the file a killed holder leaves is
// taken over by the next one, and a holder that ends normally removes it.
#include <string>

#include "platform/Exception.h"

namespace qv {

struct TLockOwner {
  long Pid = 0;
  std::string Host;
  std::string Started;  // the holder's process start, UTC, "YYYY-MM-DD hh:mm:ss"
  // "process 123 on host, started 2026-01-02 03:04:05 UTC", or "another process"
  // when the lock file records nobody (yet).
  std::string Text() const;
};

class TFileLock {
 public:
  explicit TFileLock(const std::string& file);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // One attempt, without waiting: true when the lock is now held. EInOutError
  // when the lock file cannot be created.
  bool TryAcquire();
  // Removes the lock file and lets the lock go; nothing when not held.
  void Release();
  bool Held() const { return Fd_ >= 0; }
  // Who the lock file names now.
  TLockOwner Owner() const;
  // After TryAcquire: the holder a lock file left behind named (Pid 0 when
  // there was none).
  const TLockOwner& Previous() const { return Previous_; }
  const std::string& LockName() const { return LockName_; }

 private:
  std::string LockName_;
  int Fd_ = -1;
  TLockOwner Previous_;
};

// This process as a lock file records it.
TLockOwner CurrentLockOwner();

}  // namespace qv
