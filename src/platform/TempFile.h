#pragma once
// Temporary files beside the file they will replace: created exclusively under
// a name no other process uses, so two writers of one file never share one, and
// removed unless they were renamed into place. A process killed before it could
// remove its own leaves it behind; RemoveStaleTempFiles clears those once the
// process that made them is gone.
#include <string>

#include "platform/Exception.h"

namespace qv {

class TTempFile {
 public:
  // Creates target + ".~" + host + "-" + pid + "-" + random + ".tmp", empty,
  // with the mode of the target when it exists; EInOutError when it cannot.
  explicit TTempFile(const std::string& target);
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const std::string& Name() const { return Name_; }
  // Flushes the file to the disk and renames it over `dest`, so `dest` is at
  // every moment either its old content or the complete new one. EInOutError
  // (the temporary file removed) when that fails.
  void RenameTo(const std::string& dest);
  // Removes the file now (done by the destructor otherwise).
  void Remove();

 private:
  std::string Name_;
  bool Owned_ = false;
};

// What TTempFile does, for a caller that keeps the file open: returns the
// descriptor (read and write, close-on-exec) and sets name, or -1 with errno.
int CreateTempFileBeside(const std::string& target, std::string& name);

// The temporary files beside target (its own and its ".bak" copy's) whose
// process, on this host, has ended. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& target);

// This machine's name, as lock and temporary files record it.
std::string HostName();
// True when a process of that id exists (on this host).
bool ProcessAlive(long pid);

}  // namespace qv
