// A DBF table with its memo and production index files, served from memory:
// the input is the table's bytes, then optionally the memo file's and the
// index file's, cut at the part marker. Every record and every field is read,
// once with strict options and once ignoring data, metadata and index errors.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "dbf/DBFDBase.h"
#include "dbf/IndexFile.h"
#include "platform/Exception.h"

namespace {

std::string UpperExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

void ReadAll(const std::vector<std::string>& parts, bool lenient) {
  qv::TByteSourceOpener opener = [&parts](const std::string& name) -> std::unique_ptr<qv::TByteSource> {
    const std::string ext = UpperExtension(name);
    std::size_t part = 99;
    if (ext == ".DBF") part = 0;
    if (ext == ".DBT" || ext == ".FPT" || ext == ".SMT") part = 1;
    if (ext == ".MDX" || ext == ".CDX") part = 2;
    if (part >= parts.size()) throw qv::EInOutError("Cannot open file \"" + name + "\"");
    return std::make_unique<qv::TMemoryByteSource>(parts[part]);
  };
  qv::TDBFOptions options;
  options.IgnoreDataErrors = lenient;
  options.IgnoreMetadataErrors = lenient;
  qv::SetIgnoreIndexErrors(lenient);
  try {
    auto table = qv::OpenDBFTable("/fuzz/T.DBF", options, qv::dfAuto, opener);
    int idx = 1;
    for (int i = 0; i < table->GetFieldCount(); ++i) {
      qv::TDBFFieldDesc desc;
      table->DescribeField(i, idx, desc);
      (void)qv::DeclaredSqlType(desc);
    }
    qv::TDBFValue value;
    for (table->First(); !table->Eof(); table->Next()) {
      if (!table->ReadRecord()) continue;
      (void)table->RecordDeleted();
      for (int i = 0; i < table->GetFieldCount(); ++i) {
        try {
          if (table->GetFieldNull(i)) continue;
          table->GetFieldValue(i, value);
          (void)table->GetFieldAsString(i);
        } catch (const qv::Exception&) {
          // A bad field is reported; the rest of the record is still read.
        }
      }
    }
    if (qv::TDBFIndexFile* index = table->IndexFile()) {
      for (int t = 0; t < index->GetIndexCount(); ++t) {
        try {
          index->WalkKeys(t, [](const std::uint8_t*, int, std::int64_t) { return true; });
        } catch (const qv::Exception&) {
        }
      }
    }
    table->Close();
  } catch (const qv::Exception&) {
    // Refusing a malformed table with a message is the expected outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::QuietLog();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 3);
  ReadAll(parts, false);
  ReadAll(parts, true);
  return 0;
}
