/*
 * Shared pieces of the index readers: a process-wide switch, comparison of decoded keys, decoders
 * for FoxPro and dBase key bytes, and a scan that finds the field an expression names.
 * TDBFIndexFile holds the file name, a byte source opened on first use and the tag list that a
 * concrete reader fills in Open. ResolveFields then types each tag from the fields given to
 * SetFields, so SetFields must come first. FindRecords and Find are built on each reader's
 * WalkKeys and DecodeKey, and CreateIndexFile picks the CDX or MDX reader.
 */
#include "dbf/IndexFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "dbf/CdxFile.h"
#include "dbf/IndexExpression.h"
#include "dbf/DBFTypes.h"
#include "dbf/MdxFile.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {
// Atomic, so the switch can be read and set from any thread without a lock.
std::atomic<bool> GIgnoreIndexErrors{false};
}  // namespace

bool IgnoreIndexErrors() { return GIgnoreIndexErrors.load(); }
void SetIgnoreIndexErrors(bool value) { GIgnoreIndexErrors.store(value); }

int CompareIndexKeys(const TIndexKeyValue& a, const TIndexKeyValue& b, bool& comparable) {
  comparable = false;
  if (a.Kind == TIndexKeyValue::kText && b.Kind == TIndexKeyValue::kText) {
    comparable = true;
    const int c = a.Text.compare(b.Text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Numbers and dates share the Number member, but a number is never compared with a date because
  // the kinds must also be equal.
  const bool an = a.Kind == TIndexKeyValue::kNumber || a.Kind == TIndexKeyValue::kDate;
  const bool bn = b.Kind == TIndexKeyValue::kNumber || b.Kind == TIndexKeyValue::kDate;
  if (an && bn && a.Kind == b.Kind) {
    // A NaN on either side makes the pair not comparable; kNull and kUnknown keys never reach a
    // true comparable.
    comparable = !std::isnan(a.Number) && !std::isnan(b.Number);
    return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
  }
  return 0;
}

bool IndexOperatorHolds(TIndexOperator op, int c) {
  switch (op) {
    case ioEqual: return c == 0;
    case ioGreater: return c > 0;
    case ioLess: return c < 0;
    case ioGreaterEqual: return c >= 0;
    case ioLessEqual: return c <= 0;
  }
  return false;
}

double DecodeFoxProSortableDouble(const std::uint8_t* p) {
  // Example: 1.0 is stored as 0xBFF0000000000000, so clearing the top bit gives 0x3FF0000000000000
  // = 1.0; -1.0 is stored as 0x400FFFFFFFFFFFFF, and with the top bit clear all bits are inverted
  // back to 0xBFF0000000000000.
  std::uint64_t bits = GetBE64(p);
  if (bits & 0x8000000000000000ULL)
    bits &= ~0x8000000000000000ULL;
  else
    bits = ~bits;
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::int32_t DecodeFoxProSortableInt(const std::uint8_t* p) {
  // Example: stored 0x80000000 gives 0 and stored 0x7FFFFFFF gives -1.
  return static_cast<std::int32_t>(GetBE32(p) ^ 0x80000000u);
}

double DecodeDBaseNumeric(const std::uint8_t* p) {
  // Example: IntLen 0x36 and digit bytes 0x12 0x30 0x00... give the mantissa 0.123 and the
  // exponent 2, so the value is 12.3.
  const int exponent = int(p[0]) - 0x34;
  const bool negative = (p[1] & 0x80) != 0;
  double mantissa = 0;
  double scale = 0.1;
  for (int i = 0; i < 10; ++i) {
    const int hi = p[2 + i] >> 4, lo = p[2 + i] & 0x0F;
    mantissa += hi * scale;
    scale /= 10;
    mantissa += lo * scale;
    scale /= 10;
  }
  // Rounding to 15 significant digits undoes the binary noise of the sum.
  double value = mantissa * std::pow(10.0, exponent);
  if (value != 0) {
    const double mag = std::pow(10.0, 15 - int(std::ceil(std::log10(std::fabs(value)))));
    if (std::isfinite(mag) && mag > 0) value = std::round(value * mag) / mag;
  }
  return negative ? -value : value;
}

std::string IndexKeyText(const std::uint8_t* p, int length) {
  while (length > 0 && p[length - 1] <= ' ') --length;
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(std::max(length, 0)));
}

int ExpressionFirstField(const std::string& expression, const std::vector<TIndexField>& fields,
                         bool& wholeExpression) {
  const auto fieldNo = [&](const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (SameText(fields[i].Name, name)) return int(i);
    return -1;
  };
  const std::string trimmed = Trim(expression);
  wholeExpression = false;
  if (trimmed.empty()) return -1;
  // A bare name matches the field ignoring case, e.g. "last" for LAST.
  const int whole = fieldNo(trimmed);
  if (whole >= 0) {
    wholeExpression = true;
    return whole;
  }
  // Names outside quotes that are not followed by "(" (those are functions).
  std::size_t i = 0;
  while (i < trimmed.size()) {
    const char c = trimmed[i];
    // Quoted or bracketed text is skipped whole; an unclosed quote ends the scan with -1.
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const auto end = trimmed.find(close, i + 1);
      if (end == std::string::npos) break;
      i = end + 1;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < trimmed.size() && (std::isalnum(static_cast<unsigned char>(trimmed[j])) || trimmed[j] == '_')) ++j;
      std::string name = trimmed.substr(i, j - i);
      std::size_t k = j;
      while (k < trimmed.size() && trimmed[k] == ' ') ++k;
      // An alias prefix ("T.NAME" or "T->NAME") names the field after it.
      if (k < trimmed.size() && trimmed[k] == '(') {
        i = j;
        continue;
      }
      const int no = fieldNo(name);
      if (no >= 0) return no;
      i = j;
      continue;
    }
    // A number such as 1.5E3 is skipped as one token, so its E3 is never taken for a field name.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < trimmed.size() && (std::isalnum(static_cast<unsigned char>(trimmed[i])) || trimmed[i] == '.')) ++i;
      continue;
    }
    ++i;
  }
  return -1;
}

TDBFIndexFile::TDBFIndexFile(std::string fileName, std::unique_ptr<TByteSource> source)
    : FFileName(std::move(fileName)), FFileStream(std::move(source)) {}

TDBFIndexFile::~TDBFIndexFile() = default;

void TDBFIndexFile::Close() {
  // The stream is dropped, not kept: the next Source() call reopens the file by name.
  FFileStream.reset();
  FTags.clear();
}

TByteSource& TDBFIndexFile::Source() {
  if (!FFileStream) FFileStream = OpenFileByteSource(FFileName);
  return *FFileStream;
}

void TDBFIndexFile::Fail(const std::string& text) const { throw EDBFIndexError(text + "\r\n" + FFileName); }

void TDBFIndexFile::ReadExact(std::int64_t offset, void* buffer, std::size_t count, const std::string& what) {
  // A negative offset or a short read throws, with the file name added after a line break by Fail.
  if (offset < 0 || Source().ReadAt(offset, buffer, count) != count) Fail(what);
}

void TDBFIndexFile::ResolveFields() {
  for (auto& tag : FTags) {
    bool whole = false;
    tag.FieldNo = ExpressionFirstField(tag.Expression, FFields, whole);
    tag.ExpressionIsField = whole;
    const TIndexExpression expression(tag.Expression, FFields);
    // A tag whose expression cannot be evaluated gets ResultType 0.
    tag.ResultType = expression.Ok() ? expression.ResultType() : 0;
  }
}

std::string TDBFIndexFile::GetIndexExpressionFieldName(int idxNo) const {
  const auto& tag = Tag(idxNo);
  // Tag uses at(), so an idxNo out of range throws std::out_of_range here and in the other
  // Tag-based getters.
  if (!tag.ExpressionIsField || tag.FieldNo < 0) return "";
  return FFields[static_cast<std::size_t>(tag.FieldNo)].Name;
}

bool TDBFIndexFile::GetIndexIsValid(int idxNo) const { return Tag(idxNo).KeyTypeKnown; }

std::vector<std::string> TDBFIndexFile::GetIndexFields() const {
  std::set<std::string> unique;
  // The std::set drops only expressions that are byte-for-byte equal and sorts them by byte order.
  for (const auto& tag : FTags) unique.insert(tag.Expression);
  return {unique.begin(), unique.end()};
}

int TDBFIndexFile::FindTag(const std::string& name) const {
  for (std::size_t i = 0; i < FTags.size(); ++i)
    if (SameText(FTags[i].Name, name)) return int(i);
  return -1;
}

std::vector<std::int64_t> TDBFIndexFile::FindRecords(int idxNo,
                                                     const std::function<bool(const TIndexKeyValue&)>& accept) {
  std::vector<std::int64_t> recs;
  WalkKeys(idxNo, [&](const std::uint8_t* key, int keyLength, std::int64_t recNo) {
    if (accept(DecodeKey(idxNo, key, keyLength))) recs.push_back(recNo);
    // The visitor never stops the walk, so every key of the tag is tested.
    return true;
  });
  std::sort(recs.begin(), recs.end());
  // The sort and unique make the result ascending and free of repeated record numbers, whatever
  // order the walk gives.
  recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
  return recs;
}

std::vector<std::int64_t> TDBFIndexFile::Find(int idxNo, TIndexOperator op, const TIndexKeyValue& value) {
  return FindRecords(idxNo, [&](const TIndexKeyValue& key) {
    bool comparable = false;
    const int c = CompareIndexKeys(key, value, comparable);
    // Only comparable keys can match: unknown, NULL or differently typed keys are never returned.
    return comparable && IndexOperatorHolds(op, c);
  });
}

std::unique_ptr<TDBFIndexFile> CreateIndexFile(const std::string& fileName, bool cdx,
                                               const TByteSourceOpener& opener) {
  // An empty opener falls back to the file system.
  std::unique_ptr<TByteSource> source = opener ? opener(fileName) : OpenFileByteSource(fileName);
  if (cdx) return std::make_unique<TCDXFile>(fileName, std::move(source));
  return std::make_unique<TMDXFile>(fileName, std::move(source));
}

}  // namespace qv
