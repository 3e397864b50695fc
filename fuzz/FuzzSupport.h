#pragma once
// Helpers shared by the fuzz targets: splitting one input into several files,
// a private scratch folder per process, and quiet logging.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Log.h"

namespace qvfuzz {

// Several files travel in one input, cut at this marker; seeds are built by
// joining real files with it (fuzz/run.sh does that).
inline const std::string& PartMarker() {
  static const std::string marker = "\n@QVPART@\n";
  return marker;
}

// The input cut at each marker into at most `maxParts` parts (the last part
// keeps any further markers).
inline std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size, std::size_t maxParts) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = all.find(PartMarker(), from);
    if (at == std::string::npos) break;
    parts.push_back(all.substr(from, at - from));
    from = at + PartMarker().size();
  }
  parts.push_back(all.substr(from));
  return parts;
}

// One folder per fuzzing process under the system's temporary folder, removed at exit.
class ScratchFolder {
 public:
  static const std::filesystem::path& Path() {
    static ScratchFolder folder;
    return folder.path_;
  }

 private:
  ScratchFolder() {
    path_ = std::filesystem::temp_directory_path() / ("qvfuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

inline std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  const std::string file = (ScratchFolder::Path() / name).string();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

// Detaches the run's in-memory debug log: each input would add lines to it,
// and an input that leaves allocations behind makes the fuzzer run a leak
// check after it (a tenfold slowdown), besides hiding real leaks in the noise.
inline bool QuietLog() {
  static const bool done = [] {
    qv::TLog::Global().RemoveAppender(&qv::TDebugHelper::LogAppender());
    return true;
  }();
  return done;
}

}  // namespace qvfuzz
