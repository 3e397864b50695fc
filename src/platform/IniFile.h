#pragma once
// INI text files as the Windows profile functions treat them: sections and keys
// compared case-insensitively, values trimmed, the file rewritten in place on
// every change with all other sections, keys and comments kept in their order.
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile() = default;

  const std::string& FileName() const { return FileName_; }

  // The platform cuts values at this many characters when reading; TMyIniFile
  // lifts the limit for session files.
  static constexpr std::size_t BaseValueLimit = 2047;

  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names

  // Writes go to disk at once (as the profile functions do).
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void DeleteKey(const std::string& section, const std::string& key);

 protected:
  // The value as stored, whole; false when the key is missing.
  bool RawValue(const std::string& section, const std::string& key, std::string& value) const;

 private:
  struct Line {
    std::string text;     // the line as in the file (comments, blanks, headers)
    std::string section;  // owning section name for key lines
    std::string key;      // empty for non-key lines
    std::string value;
  };
  void Load();
  void Save() const;
  long FindKey(const std::string& section, const std::string& key) const;
  long SectionEnd(const std::string& section) const;  // -1 when the section is missing

  std::string FileName_;
  std::vector<Line> Lines_;
};

}  // namespace qv
