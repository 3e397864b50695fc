/*
 * Maps data-access field types to their names and sorts them into integer, float, date-time,
 * string and blob groups, and keeps a process-wide registry of provider factories by name.
 * RegisterDAProvider fills the registry, usually at start, and CreateDAProvider looks a name up in
 * it and calls the factory.
 */
#include "platform/DataAccess.h"

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

const char* FieldTypeName(TFieldType type) {
  // The names follow the enumerators' order, so the enumerator's value is the index; a new
  // enumerator needs its name at the same position here.
  static const char* const names[] = {
      "ftUnknown", "ftString",  "ftFixedChar", "ftWideString", "ftFixedWideChar", "ftShortint", "ftByte",
      "ftSmallint", "ftWord",   "ftInteger",   "ftLongWord",   "ftLargeint",      "ftAutoInc",  "ftFloat",
      "ftCurrency", "ftBCD",    "ftFMTBcd",    "ftBoolean",    "ftDate",          "ftTime",     "ftDateTime",
      "ftTimeStamp", "ftMemo",  "ftWideMemo",  "ftBlob",       "ftGraphic",       "ftBytes",    "ftVarBytes"};
  return names[static_cast<int>(type)];
}

bool IsIntegerFieldType(TFieldType t) {
  switch (t) {
    case TFieldType::ftShortint: case TFieldType::ftByte: case TFieldType::ftSmallint: case TFieldType::ftWord:
    // ftAutoInc counts as an integer kind, so numeric checks accept auto-increment columns.
    case TFieldType::ftInteger: case TFieldType::ftLongWord: case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
      return true;
    default:
      return false;
  }
}

bool IsFloatFieldType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
         t == TFieldType::ftFMTBcd;
}

bool IsNumericFieldType(TFieldType t) { return IsIntegerFieldType(t) || IsFloatFieldType(t); }

bool IsDateTimeFieldType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime ||
         t == TFieldType::ftTimeStamp;
}

bool IsStringFieldType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString ||
         t == TFieldType::ftFixedWideChar;
}

bool IsBlobFieldType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftWideMemo || t == TFieldType::ftBlob ||
         t == TFieldType::ftGraphic;
}

namespace {
// A function-local static is built on first use, so providers registering from other files' static
// initializers find the map already made.
std::map<std::string, TDAProviderFactory>& Providers() {
  static std::map<std::string, TDAProviderFactory> p;
  return p;
}
}  // namespace

void RegisterDAProvider(const std::string& name, TDAProviderFactory factory) {
  // Names are stored uppercased, so "dbf" and "DBF" are one entry, and registering a name again
  // replaces the earlier factory.
  Providers()[UpperCase(name)] = std::move(factory);
}


std::unique_ptr<TDAProvider> CreateDAProvider(const std::string& name) {
  const auto it = Providers().find(UpperCase(name));
  // The message carries the name as the caller gave it, not the uppercased key.
  if (it == Providers().end()) throw Exception("Provider not found: " + name);
  // Each call runs the factory, so every caller gets a provider of its own.
  return it->second();
}

}  // namespace qv
