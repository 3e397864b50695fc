// Production index files (".MDX" and ".CDX"): the input is the index file's
// bytes, then optionally the table's fields as text ("NAME C 10 0" per line,
// the last number 1 for a nullable field), cut at the part marker. Both
// readers open the bytes; every tag's keys are walked and decoded, and each
// searchable tag answers one lookup.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "dbf/CdxFile.h"
#include "dbf/IndexFile.h"
#include "dbf/MdxFile.h"
#include "platform/Exception.h"

namespace {

std::vector<qv::TIndexField> ParseFields(const std::string& text) {
  std::vector<qv::TIndexField> fields;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && fields.size() < 64) {
    std::istringstream words(line);
    qv::TIndexField f;
    std::string type;
    int nullable = 0;
    if (!(words >> f.Name >> type >> f.Length)) continue;
    words >> nullable;
    f.Type = type.empty() ? 'C' : type[0];
    f.Nullable = nullable != 0;
    fields.push_back(f);
  }
  return fields;
}

// Fields under the names the sample tables' tags use, one of each key type.
std::vector<qv::TIndexField> DefaultFields() {
  return {{"NAME", 'C', 20, false}, {"ID", 'N', 10, false}, {"DATE", 'D', 8, false},
          {"AMOUNT", 'N', 12, false}, {"CODE", 'C', 6, true}, {"I", 'I', 4, false},
          {"F", 'F', 20, false}, {"B", 'B', 8, false}, {"T", 'T', 8, false},
          {"Y", 'Y', 8, false}, {"L", 'L', 1, false}};
}

void ReadIndex(std::unique_ptr<qv::TDBFIndexFile> index, const std::vector<qv::TIndexField>& fields) {
  try {
    index->SetFields(fields);
    index->Open();
    (void)index->GetIndexFields();
    for (int t = 0; t < index->GetIndexCount(); ++t) {
      try {
        (void)index->GetIndexExpressionFieldName(t);
        (void)index->GetIndexIsValid(t);
        std::string firstKey;
        index->WalkKeys(t, [&](const std::uint8_t* key, int keyLength, std::int64_t) {
          (void)index->DecodeKey(t, key, keyLength);
          if (firstKey.empty()) firstKey.assign(reinterpret_cast<const char*>(key), static_cast<std::size_t>(keyLength));
          return true;
        });
        if (index->CanSearch(t)) {
          (void)index->Find(t, qv::ioGreaterEqual, qv::TIndexKeyValue::FromText(firstKey));
          (void)index->Find(t, qv::ioEqual, qv::TIndexKeyValue::FromNumber(1.0));
        }
      } catch (const qv::Exception&) {
        // A damaged tag is reported; the other tags are still read.
      }
    }
  } catch (const qv::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::QuietLog();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 2);
  const std::vector<qv::TIndexField> fields = parts.size() > 1 ? ParseFields(parts[1]) : DefaultFields();
  ReadIndex(std::make_unique<qv::TMDXFile>("F.MDX", std::make_unique<qv::TMemoryByteSource>(parts[0])), fields);
  auto longNames = std::make_unique<qv::TMDXFile>("F.MDX", std::make_unique<qv::TMemoryByteSource>(parts[0]));
  longNames->SetLongTagNames(true);
  ReadIndex(std::move(longNames), fields);
  ReadIndex(std::make_unique<qv::TCDXFile>("F.CDX", std::make_unique<qv::TMemoryByteSource>(parts[0])), fields);
  return 0;
}
