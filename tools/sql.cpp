// quorvane-sql FOLDER "SQL": runs one statement over a folder of DBF files, the
// way the program connects to it, and prints JSON Lines: the columns (name,
// field type, declared type), then one array per row, values encoded as
// quorvane-dbfdump does. A statement without rows prints {"rows_affected": N}.
// Errors go to stderr with exit code 1.
#include <cstdio>
#include <iostream>
#include <string>

#include "JsonText.h"
#include "dbaccess/DAConnection.h"
#include "dbf/DBFConnProvider.h"
#include "dbf/DBFValue.h"

namespace {

using namespace qv;
using qvtools::AppendJsonString;

void AppendValue(std::string& out, const TDAFieldDef& def, const TDAValue& v) {
  char buf[64];
  switch (v.kind) {
    case TDAValue::Kind::Null: out += "null"; return;
    case TDAValue::Kind::Integer:
      if (def.DataType == TFieldType::ftBoolean) out += v.i ? "true" : "false";
      else out += std::to_string(v.i);
      return;
    case TDAValue::Kind::Boolean: out += v.b ? "true" : "false"; return;
    case TDAValue::Kind::Float:
      std::snprintf(buf, sizeof buf, "%.17g", v.f);
      out += buf;
      return;
    case TDAValue::Kind::DateTime:
      AppendJsonString(out, def.DataType == TFieldType::ftDate ? FormatIsoDate(v.f) : FormatIsoTimestamp(v.f));
      return;
    case TDAValue::Kind::Blob:
      out += "{\"base64\": ";
      AppendJsonString(out, qvtools::Base64(v.s));
      out += "}";
      return;
    case TDAValue::Kind::Text: AppendJsonString(out, v.s); return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorvane-sql FOLDER \"SQL\"\n";
    return 2;
  }
  try {
    RegisterDBFClasses();
    TDAConnection conn;
    conn.ProviderName = "DBF";
    conn.Database = argv[1];
    for (const char* option : {"Direct", "IgnoreDataErrors", "IgnoreMetadataErrors"}) conn.SetOption(option, "True");
    conn.Connect();
    std::int64_t affected = 0;
    auto records = conn.Provider().Execute(argv[2], affected);
    if (!records) {
      std::cout << "{\"rows_affected\": " << affected << "}\n";
      return 0;
    }
    const auto& fields = records->Fields();
    std::string line = "{\"columns\": [";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) line += ", ";
      line += "{\"name\": ";
      AppendJsonString(line, fields[i].Name);
      line += ", \"type\": ";
      AppendJsonString(line, FieldTypeName(fields[i].DataType));
      line += ", \"declared\": ";
      AppendJsonString(line, fields[i].DeclaredType);
      line += "}";
    }
    std::cout << line << "]}\n";
    while (records->Next()) {
      line = "[";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ", ";
        AppendValue(line, fields[i], records->Value(int(i)));
      }
      std::cout << line << "]\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
