/*
 * Parses JSON text into a tree of Json values by recursive descent. JsonParser walks the borrowed
 * text with one forward-only cursor, and Value picks a kind from the next non-blank character.
 * Objects and arrays call back into Value for each member. Parse is meant to be called once per
 * parser and rejects anything but blanks after the top-level value. Object members keep their
 * order and any duplicates; numbers stay as text until Num converts them.
 */
#pragma once
// A small JSON reader for the tests' expected files (objects, arrays, strings,
// numbers, true/false/null). Numbers keep their text so exact values can be
// compared.
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/TextUtil.h"
#include <vector>

namespace qvtest {

// The parser fills only the members that belong to K: B for Bool, S for String and Number, A for
// Array, O for Object; the rest stay empty or false.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } K = Null;
  bool B = false;
  std::string S;  // string value, or the number's text
  std::vector<Json> A;
  std::vector<std::pair<std::string, Json>> O;

  // Linear search that returns the first member with this key, so a duplicate later in the object
  // is never returned; a missing key, or any non-object (its O is empty), gives nullptr.
  const Json* Find(const std::string& key) const {
    for (const auto& kv : O)
      if (kv.first == key) return &kv.second;
    return nullptr;
  }
  // Text that strtod cannot read, such as that of a non-number, gives 0.
  double Num() const { return std::strtod(S.c_str(), nullptr); }
};

class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : T(text) {}
  Json Parse() {
    Json v = Value();
    Ws();
    if (P != T.size()) throw std::runtime_error("trailing JSON text");
    return v;
  }

 private:
  void Ws() {
    while (P < T.size() && (T[P] == ' ' || T[P] == '\n' || T[P] == '\r' || T[P] == '\t')) ++P;
  }
  char Peek() {
    Ws();
    if (P >= T.size()) throw std::runtime_error("unexpected end of JSON");
    return T[P];
  }
  void Expect(char c) {
    if (Peek() != c) throw std::runtime_error(std::string("expected ") + c);
    ++P;
  }
  // Reads from the opening quote to the next quote not taken by an escape, then steps past that
  // closing quote.
  std::string Str() {
    Expect('"');
    std::string out;
    while (P < T.size() && T[P] != '"') {
      char c = T[P++];
      if (c != '\\') {
        out += c;
        continue;
      }
      c = T[P++];
      // Escapes other than n, t, r, b, f and u keep the character after the backslash, which
      // covers quote, backslash and slash.
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = static_cast<unsigned>(std::stoul(T.substr(P, 4), nullptr, 16));
          P += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && T.compare(P, 2, "\\u") == 0) {
            const unsigned lo = static_cast<unsigned>(std::stoul(T.substr(P + 2, 4), nullptr, 16));
            P += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          qv::AppendUtf8(out, cp);
          break;
        }
        default: out += c;
      }
    }
    ++P;
    return out;
  }
  Json Value() {
    Json v;
    const char c = Peek();
    if (c == '{') {
      ++P;
      v.K = Json::Object;
      if (Peek() == '}') {
        ++P;
        return v;
      }
      for (;;) {
        std::string key = Str();
        Expect(':');
        v.O.emplace_back(key, Value());
        if (Peek() == ',') {
          ++P;
          continue;
        }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      ++P;
      v.K = Json::Array;
      if (Peek() == ']') {
        ++P;
        return v;
      }
      for (;;) {
        v.A.push_back(Value());
        if (Peek() == ',') {
          ++P;
          continue;
        }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.K = Json::String;
      v.S = Str();
      return v;
    }
    if (T.compare(P, 4, "true") == 0) {
      P += 4;
      v.K = Json::Bool;
      v.B = true;
      return v;
    }
    if (T.compare(P, 5, "false") == 0) {
      P += 5;
      v.K = Json::Bool;
      return v;
    }
    if (T.compare(P, 4, "null") == 0) {
      P += 4;
      return v;
    }
    const std::size_t start = P;
    while (P < T.size() && std::string("+-0123456789.eE").find(T[P]) != std::string::npos) ++P;
    if (P == start) throw std::runtime_error("bad JSON value");
    v.K = Json::Number;
    v.S = T.substr(start, P - start);
    return v;
  }

  // Held by reference: the text given to the constructor must outlive the parser.
  const std::string& T;
  std::size_t P = 0;
};

}  // namespace qvtest
