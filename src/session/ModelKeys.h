#pragma once
// The stored keys of one model class, in the order they stand in the session
// file: each key with the member holding it, the value it takes when the key
// is absent, and its form in the file. Save, Load, SameAs and Describe of the
// class all run over this one table, so a key is named once.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/DataConvertModel.h"

namespace qv {

template <class M>
class TModelKeys {
 public:
  // Text as is. A non-empty legacy key is read when the key holds nothing.
  TModelKeys& Text(std::string key, std::string M::*member, std::string def = "", std::string legacyKey = "") {
    TKey k{key, [=](M& m) { m.*member = def; }, {}, {}, {}, {}};
    k.Save = [=](const M& m, TModelFile& f, const std::string& s) { f.WriteText(s, key, m.*member); };
    k.Load = [=](M& m, const TModelFile& f, const std::string& s) {
      m.*member = f.ReadText(s, key, def);
      if (!legacyKey.empty() && (m.*member).empty()) m.*member = f.ReadText(s, legacyKey, def);
    };
    k.Same = [=](const M& a, const M& b) { return a.*member == b.*member; };
    k.Shown = [=](const M& m) { return m.*member; };
    Keys_.push_back(std::move(k));
    return *this;
  }
  // A decimal integer; `stored`, when given, is the value written and compared
  // (a member that only counts in some states is stored as 0 otherwise).
  TModelKeys& Integer(std::string key, int M::*member, int def, int (M::*stored)() const = nullptr) {
    const auto value = [=](const M& m) { return stored ? (m.*stored)() : m.*member; };
    TKey k{key, [=](M& m) { m.*member = def; }, {}, {}, {}, {}};
    k.Save = [=](const M& m, TModelFile& f, const std::string& s) { f.WriteInteger(s, key, value(m)); };
    k.Load = [=](M& m, const TModelFile& f, const std::string& s) { m.*member = f.ReadInteger(s, key, def); };
    k.Same = [=](const M& a, const M& b) { return value(a) == value(b); };
    k.Shown = [=](const M& m) { return std::to_string(m.*member); };
    Keys_.push_back(std::move(k));
    return *this;
  }
  // A flag stored "1"/"0".
  TModelKeys& Flag(std::string key, bool M::*member, bool def) { return AddFlag(key, member, def, false); }
  // A flag stored -1/"0".
  TModelKeys& IntTextFlag(std::string key, bool M::*member, bool def) { return AddFlag(key, member, def, true); }

  void Defaults(M& m) const {
    for (const auto& k : Keys_) k.Reset(m);
  }
  void Save(const M& m, const std::string& fileName, const std::string& section) const {
    TModelFile f(fileName);
    for (const auto& k : Keys_) k.Save(m, f, section);
  }
  void Load(M& m, const std::string& fileName, const std::string& section) const {
    TModelFile f(fileName);
    for (const auto& k : Keys_) k.Load(m, f, section);
  }
  bool Same(const M& a, const M& b) const {
    for (const auto& k : Keys_)
      if (!k.Same(a, b)) return false;
    return true;
  }
  // "Key: value, Key: value" in table order.
  std::string Describe(const M& m) const {
    std::string out;
    for (const auto& k : Keys_) out += (out.empty() ? "" : ", ") + k.Key + ": " + k.Shown(m);
    return out;
  }

 private:
  struct TKey {
    std::string Key;
    std::function<void(M&)> Reset;
    std::function<void(const M&, TModelFile&, const std::string&)> Save;
    std::function<void(M&, const TModelFile&, const std::string&)> Load;
    std::function<bool(const M&, const M&)> Same;
    std::function<std::string(const M&)> Shown;
  };

  TModelKeys& AddFlag(const std::string& key, bool M::*member, bool def, bool intText) {
    TKey k{key, [=](M& m) { m.*member = def; }, {}, {}, {}, {}};
    k.Save = [=](const M& m, TModelFile& f, const std::string& s) {
      if (intText) f.WriteIntTextFlag(s, key, m.*member);
      else f.WriteFlag(s, key, m.*member);
    };
    k.Load = [=](M& m, const TModelFile& f, const std::string& s) {
      m.*member = intText ? f.ReadIntTextFlag(s, key, def) : f.ReadFlag(s, key, def);
    };
    k.Same = [=](const M& a, const M& b) { return a.*member == b.*member; };
    k.Shown = [=](const M& m) { return std::string(m.*member ? "True" : "False"); };
    Keys_.push_back(std::move(k));
    return *this;
  }

  std::vector<TKey> Keys_;
};

}  // namespace qv
