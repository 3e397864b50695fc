#pragma once
// INI reading for session files: values are returned whole up to 307,200
// characters, where the base class cuts them at about two thousand.
#include "platform/IniFile.h"

namespace qv {

class TMyIniFile : public TIniFile {
 public:
  using TIniFile::TIniFile;
  static constexpr std::size_t ValueLimit = 307200;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const override;
};

}  // namespace qv
