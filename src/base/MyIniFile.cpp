#include "base/MyIniFile.h"

#include "platform/TextUtil.h"

namespace qv {

std::string TMyIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
  std::string v;
  if (!RawValue(section, key, v)) return def;
  // The limit counts characters; never split a UTF-8 sequence.
  if (v.size() > ValueLimit) v = Utf16Prefix(v, ValueLimit);
  return v;
}

}  // namespace qv
