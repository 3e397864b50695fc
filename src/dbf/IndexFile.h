#pragma once
// TDBFIndexFile: the production index of a table (".MDX" of dBase IV/V/7, the
// structural ".CDX" of FoxPro, Visual FoxPro and Codebase), read only. Opening
// reads the tag list (name, key expression, key length and type, uniqueness,
// direction); lookups walk one tag's B-tree and return the record numbers whose
// keys satisfy a test. Index files come from other programs and may be damaged:
// every walk visits each node at most once and never more nodes than the file
// can hold, so a cycle or a wild pointer ends in an exception, not a hang.
//
//   TMDXFile mdx("/data/T.MDX", OpenFileByteSource("/data/T.MDX"));
//   mdx.Open();
//   auto recs = mdx.Find(0, ioEqual, TIndexKeyValue::FromText("SMITH"));
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/ByteSource.h"
#include "platform/Exception.h"

namespace qv {

// A failure while opening or walking an index file.
class EDBFIndexError : public Exception {
 public:
  using Exception::Exception;
};

// The process-wide switch that lets a table open without its damaged or
// missing production index (and then without key fields). Default off.
bool IgnoreIndexErrors();
void SetIgnoreIndexErrors(bool value);

// What the index needs to know of the table's fields to type its keys.
struct TIndexField {
  std::string Name;
  char Type = 'C';
  int Length = 0;
  bool Nullable = false;
};

struct TDBFIndexTag {
  std::string Name;
  std::string Expression;
  std::string Filter;   // FOR condition; a filtered tag holds only some records
  char KeyType = 0;     // type letter of the keys ('C', 'N', 'D', ...)
  bool KeyTypeKnown = false;
  int KeyLength = 0;
  int KeyRecLength = 0;
  bool Unique = false;
  bool Descending = false;
  bool Nullable = false;
  std::int64_t Root = 0;     // file offset of the root node
  int FieldNo = -1;          // first table field named in the expression
  bool ExpressionIsField = false;  // the whole expression is that field's name
  bool Candidate = false;          // CDX: a key may belong to one record only
  char ResultType = 0;             // 'C', 'N', 'D' or 'L' when the expression can be evaluated
};

enum TIndexOperator : int { ioEqual = 0, ioGreater, ioLess, ioGreaterEqual, ioLessEqual };

// One decoded key. Text keys keep the table's bytes (code page of the table)
// without trailing blanks and NULs; dates are TDateTime days (DBFValue.h).
struct TIndexKeyValue {
  // kUnknown: a key this reader cannot type (searches treat it as a possible
  // match); kNull: the key of a NULL value, which matches no comparison.
  enum TKind : int { kUnknown = 0, kNull, kText, kNumber, kDate };
  TKind Kind = kUnknown;
  std::string Text;
  double Number = 0.0;

  static TIndexKeyValue FromText(std::string text) {
    TIndexKeyValue v;
    v.Kind = kText;
    v.Text = std::move(text);
    return v;
  }
  static TIndexKeyValue FromNumber(double number) {
    TIndexKeyValue v;
    v.Kind = kNumber;
    v.Number = number;
    return v;
  }
  static TIndexKeyValue FromDate(double date) {
    TIndexKeyValue v;
    v.Kind = kDate;
    v.Number = date;
    return v;
  }
};
// <0, 0, >0 for two keys of the same kind; `comparable` false otherwise or for NULLs.
int CompareIndexKeys(const TIndexKeyValue& a, const TIndexKeyValue& b, bool& comparable);
bool IndexOperatorHolds(TIndexOperator op, int comparison);

// Key decoders shared by the readers (also used by tests to build fixtures).
// FoxPro numbers and dates: 8 bytes big-endian; positive doubles have the sign
// bit set, negative ones all bits inverted, so the bytes sort like the values.
double DecodeFoxProSortableDouble(const std::uint8_t* p);
// FoxPro integers: 4 bytes big-endian with the sign bit inverted.
std::int32_t DecodeFoxProSortableInt(const std::uint8_t* p);
// dBase numeric keys (TDBaseNumeric): IntLen (0x34 + digits before the point),
// SignScaleUnk (bit 7: negative), 10 bytes of BCD digits.
double DecodeDBaseNumeric(const std::uint8_t* p);
// A character key as the table's text: bytes without trailing blanks and
// control bytes, as character fields are right-trimmed.
std::string IndexKeyText(const std::uint8_t* p, int length);

// The field named by an expression: the whole expression when it is a bare
// name, else the first name in it that is a field (not a function); -1 none.
int ExpressionFirstField(const std::string& expression, const std::vector<TIndexField>& fields,
                         bool& wholeExpression);

class TDBFIndexFile {
 public:
  // `source` may be null: Open then opens `fileName` with the default opener.
  TDBFIndexFile(std::string fileName, std::unique_ptr<TByteSource> source);
  virtual ~TDBFIndexFile();
  TDBFIndexFile(const TDBFIndexFile&) = delete;
  TDBFIndexFile& operator=(const TDBFIndexFile&) = delete;

  // The table's fields, given before Open, type the keys and mark key fields.
  void SetFields(std::vector<TIndexField> fields) { FFields = std::move(fields); }
  const std::vector<TIndexField>& Fields() const { return FFields; }

  // Reads the tag list; throws EDBFIndexError naming the file on damage.
  virtual void Open() = 0;
  void Close();
  // Forgets buffered bytes after the file was written through another handle.
  void SourceChanged() {
    if (FFileStream) FFileStream->Invalidate();
  }
  virtual const char* KindName() const = 0;  // "MDX" or "CDX"
  const std::string& FileName() const { return FFileName; }

  int GetIndexCount() const { return static_cast<int>(FTags.size()); }
  const TDBFIndexTag& Tag(int idxNo) const { return FTags.at(static_cast<std::size_t>(idxNo)); }
  std::string GetIndexName(int idxNo) const { return Tag(idxNo).Name; }
  std::string GetIndexExpression(int idxNo) const { return Tag(idxNo).Expression; }
  // The field name when the whole expression is one field, else "".
  std::string GetIndexExpressionFieldName(int idxNo) const;
  bool GetIndexIsUnique(int idxNo) const { return Tag(idxNo).Unique; }
  bool GetIndexIsDescending(int idxNo) const { return Tag(idxNo).Descending; }
  virtual bool GetIndexIsValid(int idxNo) const;
  bool GetIndexNullable(int idxNo) const { return Tag(idxNo).Nullable; }
  char GetIndexKeyType(int idxNo) const { return Tag(idxNo).KeyType; }
  int GetIndexKeyLength(int idxNo) const { return Tag(idxNo).KeyLength; }
  // The tags' expressions, sorted, without duplicates.
  std::vector<std::string> GetIndexFields() const;
  // The tag whose name equals `name` ignoring case; -1 when none.
  int FindTag(const std::string& name) const;

  // Every key of a tag in index order with its 0-based record number; the
  // visitor returns false to stop. Throws EDBFIndexError on a damaged tree.
  using TKeyVisitor = std::function<bool(const std::uint8_t* key, int keyLength, std::int64_t recNo)>;
  virtual void WalkKeys(int idxNo, const TKeyVisitor& visit) = 0;
  // The key's value, typed by the tag's key type; kUnknown when it cannot be read.
  virtual TIndexKeyValue DecodeKey(int idxNo, const std::uint8_t* key, int keyLength) const = 0;
  // True when the tag holds one key per record that equals its field's value:
  // a bare field, no FOR condition, a key type and length this reader decodes.
  virtual bool CanSearch(int idxNo) const = 0;
  // Sorted, distinct 0-based record numbers whose decoded key passes `accept`.
  std::vector<std::int64_t> FindRecords(int idxNo, const std::function<bool(const TIndexKeyValue&)>& accept);
  // Records whose key compares with `value` as `op` says.
  std::vector<std::int64_t> Find(int idxNo, TIndexOperator op, const TIndexKeyValue& value);

 protected:
  TByteSource& Source();
  // Reads exactly `count` bytes at `offset` or throws EDBFIndexError(`what`).
  void ReadExact(std::int64_t offset, void* buffer, std::size_t count, const std::string& what);
  [[noreturn]] void Fail(const std::string& text) const;
  void ResolveFields();

  std::string FFileName;
  std::unique_ptr<TByteSource> FFileStream;
  int FPageSize = 512;
  std::vector<TIndexField> FFields;
  std::vector<TDBFIndexTag> FTags;
};

// ".MDX" or ".CDX" by name, opened through `opener` (default: the file system).
std::unique_ptr<TDBFIndexFile> CreateIndexFile(const std::string& fileName, bool cdx,
                                               const TByteSourceOpener& opener = TByteSourceOpener());

}  // namespace qv
