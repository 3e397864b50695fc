/*
 * Gives each TempDir its own folder under the system temporary directory, made on construction and
 * removed with everything in it on destruction; ReadAll and WriteAll move whole files as raw bytes
 * in binary mode, so no line endings are translated.
 */
#pragma once
// A private temporary folder per test, removed afterwards with everything in
// it, and whole-file reading and writing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace qvtest {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // The name joins two random_device draws after "qvtest-"; create_directories makes any missing
    // parent folders too.
    path_ = std::filesystem::temp_directory_path() / ("qvtest-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor; a folder
    // left behind is ignored.
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted so that only one object ever removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace qvtest
