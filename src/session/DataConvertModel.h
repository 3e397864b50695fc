#pragma once
// The contract of every persistent option object ("model") of a conversion
// session, and the value forms models use in the session file.
#include <string>
#include <vector>

#include "base/MyIniFile.h"
#include "base/RttiUtil.h"

namespace qv {

class TDataConvertModel : public TObject {
 public:
  ~TDataConvertModel() override = default;

  // Writes this model's keys into `section` of the INI file `fileName`; other
  // keys and sections of the file stay as they are.
  virtual void SaveToFile(const std::string& fileName, const std::string& section);
  // Reads them back; absent keys take the model's defaults.
  virtual void LoadFromFile(const std::string& fileName, const std::string& section);
  // True when `other` (of the same class) holds the same stored values.
  virtual bool SameAs(const TDataConvertModel& other) const;
  // Run by the session after each LoadFromFile.
  virtual void AfterLoad();
  // Debug text: "DataConvertModel class " + class name.
  virtual void Describe(std::string& text) const;
};

// One session file opened for the value forms of the models. The file name is
// made absolute first, so a relative name does not depend on a later change of
// the working folder; values are read whole (up to TMyIniFile::ValueLimit).
class TModelFile {
 public:
  explicit TModelFile(const std::string& fileName);

  const std::string& FileName() const { return Ini_.FileName(); }

  // text: as is; absent = def.
  std::string ReadText(const std::string& section, const std::string& key, const std::string& def = "") const;
  void WriteText(const std::string& section, const std::string& key, const std::string& value);

  // integer: decimal; absent or not a number = def.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  void WriteInteger(const std::string& section, const std::string& key, int value);

  // flag: "1"/"0"; any non-zero number is true; absent or not a number = def.
  bool ReadFlag(const std::string& section, const std::string& key, bool def) const;
  void WriteFlag(const std::string& section, const std::string& key, bool value);

  // flag, integer-text form: written -1 / "0"; "0" is false, -1 and "1" are true.
  bool ReadIntTextFlag(const std::string& section, const std::string& key, bool def) const;
  void WriteIntTextFlag(const std::string& section, const std::string& key, bool value);

  // list: items joined by "|"; split at every "|" after trimming the whole value.
  std::vector<std::string> ReadList(const std::string& section, const std::string& key) const;
  void WriteList(const std::string& section, const std::string& key, const std::vector<std::string>& items);

  // multi-line text: line ends stored as "{<br>}", read back as CR LF.
  std::string ReadMultiLine(const std::string& section, const std::string& key, const std::string& def = "") const;
  void WriteMultiLine(const std::string& section, const std::string& key, const std::string& value);

  // The whole file as text (some loads look for a key anywhere in it).
  std::string RawText() const;

 private:
  TMyIniFile Ini_;
};

// The file name made absolute against the current folder (unchanged when empty).
std::string AbsoluteFileName(const std::string& fileName);

// Value-form conversions, usable without a file.
std::string JoinList(const std::vector<std::string>& items);
std::vector<std::string> SplitList(const std::string& value);
std::string EncodeMultiLine(const std::string& text);
std::string DecodeMultiLine(const std::string& value);

}  // namespace qv
