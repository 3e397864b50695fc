/*
 * Gives every session model its default behaviour: saving and loading do nothing, and sameness
 * compares only the dynamic class. TModelFile wraps one INI file and adds the value forms the
 * models store: plain text, integers, two flag forms, lists separated by "|", and multi-line text
 * whose line ends are encoded as a marker.
 */
#include "session/DataConvertModel.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <typeinfo>

#include "platform/TextUtil.h"

namespace qv {

namespace {
const char* const kLineBreak = "{<br>}";

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  // The search goes on after the inserted text, so a replacement is never scanned again.
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}
}  // namespace

void TDataConvertModel::SaveToFile(const std::string&, const std::string&) {}
void TDataConvertModel::LoadFromFile(const std::string&, const std::string&) {}

bool TDataConvertModel::SameAs(const TDataConvertModel& other) const {
  // The base compares only the dynamic classes, so any two base-only models of the same class are
  // the same.
  return typeid(*this) == typeid(other);
}

void TDataConvertModel::AfterLoad() {}

void TDataConvertModel::Describe(std::string& text) const { text = "DataConvertModel class " + ClassName(); }

std::string AbsoluteFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  const auto abs = std::filesystem::absolute(fileName, ec);
  // On a filesystem error the name is returned unchanged. Otherwise "." and ".." are resolved:
  // "a/../s.ini" under "/w" gives "/w/s.ini".
  return ec ? fileName : abs.lexically_normal().string();
}

std::string JoinList(const std::vector<std::string>& items) { return Join(items, "|"); }

std::vector<std::string> SplitList(const std::string& value) {
  const std::string t = Trim(value);
  // A value of only spaces gives an empty list, not one empty item. The items themselves are not
  // trimmed: " a | b " gives "a " and " b".
  if (t.empty()) return {};
  return Split(t, '|');
}

std::string EncodeMultiLine(const std::string& text) {
  // A bare CR or LF would end the INI line and lose the rest of the text, so
  // every line end form is stored as the marker (read back as CR LF).
  std::string s = text;
  // CR LF is replaced first so it becomes one marker, not two. "a\r\nb\nc" is stored as
  // "a{<br>}b{<br>}c" and read back as "a\r\nb\r\nc".
  ReplaceAll(s, "\r\n", kLineBreak);
  ReplaceAll(s, "\r", kLineBreak);
  ReplaceAll(s, "\n", kLineBreak);
  return s;
}

std::string DecodeMultiLine(const std::string& value) {
  std::string s = value;
  ReplaceAll(s, kLineBreak, "\r\n");
  return s;
}

TModelFile::TModelFile(const std::string& fileName) : Ini_(AbsoluteFileName(fileName)) {}

std::string TModelFile::ReadText(const std::string& section, const std::string& key, const std::string& def) const {
  return Ini_.ReadString(section, key, def);
}

void TModelFile::WriteText(const std::string& section, const std::string& key, const std::string& value) {
  Ini_.WriteString(section, key, value);
}

int TModelFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  return Ini_.ReadInteger(section, key, def);
}

void TModelFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  Ini_.WriteInteger(section, key, value);
}

bool TModelFile::ReadFlag(const std::string& section, const std::string& key, bool def) const {
  return Ini_.ReadBool(section, key, def);
}

void TModelFile::WriteFlag(const std::string& section, const std::string& key, bool value) {
  // The flag is written as "1"/"0" and read back through ReadBool.
  Ini_.WriteString(section, key, value ? "1" : "0");
}

bool TModelFile::ReadIntTextFlag(const std::string& section, const std::string& key, bool def) const {
  // "true" and "false" are accepted in any case. Other text is read as an integer with def given
  // as -1 or 0, so text that is not a number keeps def.
  const std::string v = Trim(Ini_.ReadString(section, key, ""));
  if (v.empty()) return def;
  if (SameText(v, "true")) return true;
  if (SameText(v, "false")) return false;
  return Ini_.ReadInteger(section, key, def ? -1 : 0) != 0;
}

void TModelFile::WriteIntTextFlag(const std::string& section, const std::string& key, bool value) {
  Ini_.WriteString(section, key, value ? "-1" : "0");
}

std::vector<std::string> TModelFile::ReadList(const std::string& section, const std::string& key) const {
  return SplitList(Ini_.ReadString(section, key, ""));
}

void TModelFile::WriteList(const std::string& section, const std::string& key,
                           const std::vector<std::string>& items) {
  Ini_.WriteString(section, key, JoinList(items));
}

std::string TModelFile::ReadMultiLine(const std::string& section, const std::string& key,
                                      const std::string& def) const {
  // The existence check lets a present but empty value read as "" rather than as def.
  if (!Ini_.ValueExists(section, key)) return def;
  return DecodeMultiLine(Ini_.ReadString(section, key, ""));
}

void TModelFile::WriteMultiLine(const std::string& section, const std::string& key, const std::string& value) {
  Ini_.WriteString(section, key, EncodeMultiLine(value));
}

std::string TModelFile::RawText() const {
  // Reads the absolute file name; a file that cannot be opened gives empty text.
  std::ifstream in(Ini_.FileName(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qv
