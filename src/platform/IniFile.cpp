/*
 * Keeps an INI file as a vector of its lines, each tagged with the section it falls in and, for
 * key lines, the trimmed key and value. The constructor loads the file once and reads search that
 * vector. Every write edits the vector and calls Save, which rewrites the whole file from the
 * lines' text. FindKey returns the first matching key line, and SectionEnd places a new key after
 * the section's last non-blank line.
 */
#include "platform/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "platform/Exception.h"

#include "platform/TextUtil.h"

namespace qv {

TIniFile::TIniFile(std::string fileName) : FileName_(std::move(fileName)) { Load(); }

void TIniFile::Load() {
  Lines_.clear();
  std::ifstream in(FileName_, std::ios::binary);
  if (!in) return;
  std::string raw, section;
  while (std::getline(in, raw)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Every line inherits the current section, including headers, comments and blanks; lines
    // before any header get the empty section, so keys there belong to section "".
    Line line{raw, section, "", ""};
    const std::string t = Trim(raw);
    if (!t.empty() && t.front() == '[' && t.back() == ']') {
      section = Trim(t.substr(1, t.size() - 2));
      line.section = section;
    } else if (!t.empty() && t.front() != ';') {
      const auto eq = t.find('=');
      if (eq != std::string::npos) {
        line.key = Trim(t.substr(0, eq));
        line.value = Trim(t.substr(eq + 1));
      }
    }
    Lines_.push_back(std::move(line));
  }
}

void TIniFile::Save() const {
  std::ostringstream out;
  // Lines are joined with CRLF whatever ending they had on load, since Load stripped a trailing
  // CR.
  for (const auto& l : Lines_) out << l.text << "\r\n";
  std::ofstream f(FileName_, std::ios::binary | std::ios::trunc);
  if (!f) throw EInOutError("Cannot write \"" + FileName_ + "\"");
  f << out.str();
  if (!f.flush()) throw EInOutError("Cannot write \"" + FileName_ + "\"");
}

long TIniFile::FindKey(const std::string& section, const std::string& key) const {
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    const auto& l = Lines_[i];
    // With duplicate keys the first one wins for reads, writes and deletes, so deleting it exposes
    // the next.
    if (!l.key.empty() && SameText(l.section, section) && SameText(l.key, key)) return long(i);
  }
  return -1;
}

long TIniFile::SectionEnd(const std::string& section) const {
  // Example with [A], x=1, a blank line and [B] at indexes 0 to 3: the blank still carries section
  // A. i=0 gives 1 and i=1 gives 2, and the blank keeps 2, so a new key goes before the blank.
  long end = -1;
  for (std::size_t i = 0; i < Lines_.size(); ++i) {
    if (!SameText(Lines_[i].section, section)) continue;
    // Header lines carry their own name as section, so the first match is the header.
    end = long(i) + 1;
    // Trailing blank lines belong visually to the next section; insert before them.
    if (Lines_[i].key.empty() && Trim(Lines_[i].text).empty()) end = long(i);
  }
  return end;
}

bool TIniFile::RawValue(const std::string& section, const std::string& key, std::string& value) const {
  const long i = FindKey(section, key);
  if (i < 0) return false;
  value = Lines_[std::size_t(i)].value;
  // The profile functions strip one pair of enclosing quotes.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  std::string v;
  if (!RawValue(section, key, v)) return def;
  // A 3000-character value comes back as its first 2047; RawValue gives it whole.
  if (v.size() > BaseValueLimit) v.resize(BaseValueLimit);
  return v;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string v = ReadString(section, key, "");
  if (v.empty()) return def;
  char* end = nullptr;
  // A leading '$' means hexadecimal, so "$1F" gives 31; a lone "$" is read as decimal and fails.
  // Trailing text such as "12px" makes the result def.
  const bool hex = v.size() > 1 && v[0] == '$';
  const long n = std::strtol(v.c_str() + (hex ? 1 : 0), &end, hex ? 16 : 10);
  if (!end || *end != '\0') return def;
  return int(n);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any non-zero number is true; text such as "yes" is not a number and so yields def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const { return SectionEnd(section) >= 0; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) >= 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  for (const auto& l : Lines_) {
    // Blank and comment lines also carry a section, so the check against out keeps each name once,
    // in first-seen order.
    if (l.key.empty() && !l.section.empty() &&
        std::none_of(out.begin(), out.end(), [&](const std::string& s) { return SameText(s, l.section); }))
      out.push_back(l.section);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> out;
  for (const auto& l : Lines_)
    if (!l.key.empty() && SameText(l.section, section)) out.push_back(l.key);
  return out;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const long i = FindKey(section, key);
  if (i >= 0) {
    auto& l = Lines_[std::size_t(i)];
    l.value = value;
    // The file's spelling of the key is kept, but any spacing around '=' is dropped.
    l.text = l.key + "=" + value;
  } else {
    long end = SectionEnd(section);
    if (end < 0) {
      // A missing section goes at the end of the file, after a blank separator line unless the
      // last line is already blank.
      if (!Lines_.empty() && !Trim(Lines_.back().text).empty()) Lines_.push_back({"", "", "", ""});
      Lines_.push_back({"[" + section + "]", section, "", ""});
      end = long(Lines_.size());
    }
    Lines_.insert(Lines_.begin() + end, Line{key + "=" + value, section, key, value});
  }
  Save();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  const long i = FindKey(section, key);
  if (i < 0) return;
  Lines_.erase(Lines_.begin() + i);
  Save();
}

}  // namespace qv
