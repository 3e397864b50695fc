#pragma once
// The dialect classes of DBF tables. TDBFDBase (DBFDBase.h) is dBase III and
// the root; the others change allowed types, memo format, null rules and the
// decoding of their own type letters.
//
//   TDBFDBase ── TDBFClipper
//             ├─ TDBFHiPerSix
//             ├─ TDBFDBaseIV ── TDBFDBaseV (also serves dBase IV), TDBFDBaseVII
//             └─ TDBFFoxPro ── TDBFVisualFoxPro, TDBFCodebase
#include "dbf/DBFDBase.h"

namespace qv {

class TDBFClipper : public TDBFDBase {
 public:
  TDBFClipper() { FDBFFormat = dfClipper; }

 protected:
  std::unique_ptr<TDBFMemoFile> GetMemoClass(const std::string& fileName) override;
};

// HiPer-Six: M fields hold a 10-byte pointer (LE16 mark 1, LE32 length, LE32 block).
class TDBFHiPerSix : public TDBFDBase {
 public:
  TDBFHiPerSix() { FDBFFormat = dfHiPerSix; }
  std::string GetMemoExt() const override { return ".SMT"; }
  bool GetFieldNull(int fieldNo) override;
  void GetFieldValue(int fieldNo, TDBFValue& value) override;
  using TDBFDBase::GetFieldValue;

 protected:
  std::unique_ptr<TDBFMemoFile> GetMemoClass(const std::string& fileName) override;
};

class TDBFDBaseIV : public TDBFDBase {
 public:
  TDBFDBaseIV() { FDBFFormat = dfdBaseIV; }
  bool IsFieldTypeAllowed(char type) const override;
  std::string GetIndexExt() const override { return ".MDX"; }

 protected:
  std::unique_ptr<TDBFMemoFile> GetMemoClass(const std::string& fileName) override;
  void OpenProductionIndex() override { OpenIndexFile(itMDX); }
};

class TDBFDBaseV : public TDBFDBaseIV {
 public:
  explicit TDBFDBaseV(TDBFFormat format = dfdBaseV) { FDBFFormat = format; }
};

// One dBase 7 standard property descriptor (15 bytes).
struct TDBFDBase7StandardDescriptor {
  std::uint16_t GenNum = 0;
  std::uint16_t Offset = 0;
  std::uint8_t Prop = 0;
  std::uint8_t FieldType = 0;
  std::uint8_t IsConstraint = 0;
  std::uint16_t DataOffset = 0;
  std::uint16_t DataLength = 0;
};

class TDBFDBaseVII : public TDBFDBaseIV {
 public:
  TDBFDBaseVII();
  bool IsFieldTypeAllowed(char type) const override;
  bool GetFieldTypeIsMemo(char type) const override;
  bool EmptyMeansNull(char type, std::uint8_t flags) const override;
  bool GetFieldNull(int fieldNo) override;
  void GetFieldValue(int fieldNo, TDBFValue& value) override;
  using TDBFDBase::GetFieldValue;
  const std::vector<TDBFDBase7StandardDescriptor>& Constraints() const { return FConstraints; }

 protected:
  void AfterOpen() override;

 private:
  std::vector<TDBFDBase7StandardDescriptor> FConstraints;
  std::int64_t FPropDataOffs = 0;
};

class TDBFFoxPro : public TDBFDBase {
 public:
  TDBFFoxPro() { FDBFFormat = dfFoxPro2; }
  std::string GetMemoExt() const override { return ".FPT"; }
  std::string GetIndexExt() const override { return ".CDX"; }

 protected:
  std::unique_ptr<TDBFMemoFile> GetMemoClass(const std::string& fileName) override;
  void OpenProductionIndex() override { OpenIndexFile(itCDX); }
  bool MemoFlagInTableFlags() const override { return true; }
};

class TDBFVisualFoxPro : public TDBFFoxPro {
 public:
  TDBFVisualFoxPro() { FDBFFormat = dfVisualFoxPro; }
  bool IsFieldTypeAllowed(char type) const override;
  bool GetFieldTypeIsMemo(char type) const override;
  bool EmptyMeansNull(char type, std::uint8_t flags) const override;
  std::uint8_t GetFieldFlags(int fieldNo) const override;
  bool GetFieldNullable(int fieldNo) const override;
  bool GetFieldNull(int fieldNo) override;
  void GetFieldValue(int fieldNo, TDBFValue& value) override;
  using TDBFDBase::GetFieldValue;
  void DescribeField(int fieldNo, int& idx, TDBFFieldDesc& desc) override;
  int GetNullableFieldCount() const override;

 protected:
  void AfterPrepare() override;

 private:
  bool NullBitSet(int bit) const;
  bool IsPointerMemo(int fieldNo) const;
};

// Codebase tables have no deletion byte: fields start at record offset 0.
class TDBFCodebase : public TDBFFoxPro {
 public:
  TDBFCodebase() { FDBFFormat = dfCodebase; }
  bool GetFieldNull(int fieldNo) override;

 protected:
  bool HasDeletedFlag() const override { return false; }
};

}  // namespace qv
