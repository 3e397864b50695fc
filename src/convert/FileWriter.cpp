/*
 * Holds the shared helpers of file writers: date tokens in output names, parent folders, and
 * column names taken from the source table structure. The flat-file writer moves any old file to
 * ".bak", opens a new one, writes a byte-order mark when the encoding has one, and encodes each
 * text before writing it. Stream failures are reported on write and on close.
 */
#include "convert/FileWriter.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/Log.h"
#include "dbaccess/TableStruct.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Pads on the left only and never cuts. For example, 7 at width 2 gives "07", while 12345 at width
// 4 stays as it is.
std::string Padded(int value, int width) {
  std::string s = std::to_string(value);
  while (int(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Every occurrence of token (lower case) in name, compared without case.
std::string ReplaceNoCase(const std::string& name, const std::string& token, const std::string& by) {
  // The token is searched in a lowered copy, but the untouched stretches are copied from name, so
  // they keep their case. For example, "Out_#YYYY#.csv" with token "#yyyy#" and by "X" gives
  // "Out_X.csv".
  std::string out;
  const std::string lower = LowerCase(name);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = lower.find(token, from);
    if (at == std::string::npos) break;
    out.append(name, from, at - from);
    out += by;
    from = at + token.size();
  }
  out.append(name, from, std::string::npos);
  return out;
}

// Fields wins; FieldNames is used only when Fields is empty.
const std::vector<std::string>& ColumnNames(const TTableStruct& tableStruct) {
  return tableStruct.Fields.empty() ? tableStruct.FieldNames : tableStruct.Fields;
}

}  // namespace

std::string ExpandFileNameDates(const std::string& name, const TDateTimeParts& when) {
  // Without any '#' there is no token, so the name is returned unchanged and when is never read.
  if (name.find('#') == std::string::npos) return name;
  std::string s = name;
  s = ReplaceNoCase(s, "#yyyy#", Padded(when.Year, 4));
  s = ReplaceNoCase(s, "#mm#", Padded(when.Month, 2));
  s = ReplaceNoCase(s, "#dd#", Padded(when.Day, 2));
  s = ReplaceNoCase(s, "#hh#", Padded(when.Hour, 2));
  s = ReplaceNoCase(s, "#mi#", Padded(when.Minute, 2));
  s = ReplaceNoCase(s, "#ss#", Padded(when.Second, 2));
  return s;
}

TDateTimeParts LocalNowParts() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0; both are shifted to calendar values below.
  localtime_r(&t, &tm);
  TDateTimeParts p;
  p.Year = tm.tm_year + 1900;
  p.Month = tm.tm_mon + 1;
  p.Day = tm.tm_mday;
  p.Hour = tm.tm_hour;
  p.Minute = tm.tm_min;
  p.Second = tm.tm_sec;
  return p;
}

void ForceFileFolder(const std::string& fileName) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  // A bare file name has no folder to create.
  if (folder.empty()) return;
  std::error_code ec;
  // The create error is ignored. The directory test decides instead, so a folder that already
  // exists passes.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) throw Exception("Cannot create \"" + folder.string() + "\"");
}

void TFileWriter::Description(std::string& text) { text = "To File: " + FileName; }

void TFileWriter::InitBySourceTableStruct(TTableStruct* tableStruct) {
  if (!tableStruct) return;
  TableName = tableStruct->TableName;
  // Names already set, for example by SetTableStruct, are kept. The source names, types and scales
  // are always replaced.
  if (FieldNames.empty()) FieldNames = ColumnNames(*tableStruct);
  SourceFieldNames = ColumnNames(*tableStruct);
  SourceFieldTypes = tableStruct->FieldTypes;
  SourceFieldScales = tableStruct->FieldScales;
}

void TFileWriter::SetTableStruct(TTableStruct* tableStruct) {
  TableStruct = tableStruct;
  FieldNames = tableStruct ? ColumnNames(*tableStruct) : std::vector<std::string>();
}

void TFileWriter::SetFileName(const std::string& name) {
  // The clock is read only when the name may hold tokens.
  SetFileName(name, name.find('#') == std::string::npos ? TDateTimeParts() : LocalNowParts());
}

void TFileWriter::SetFileName(const std::string& name, const TDateTimeParts& when) {
  // RawFileName keeps the tokens, while FileName holds the expanded name.
  RawFileName = name;
  FileName = ExpandFileNameDates(name, when);
}

TFlatFileWriter::TFlatFileWriter() = default;

TFlatFileWriter::~TFlatFileWriter() {
  // A writer dropped without AfterWork still releases its file.
  if (Stream && Stream->is_open()) Stream->close();
}

void TFlatFileWriter::BeforeWork() { OpenFile(); }

void TFlatFileWriter::AfterWork() { CloseFile(); }

void TFlatFileWriter::OpenFile() {
  TLog::Global().Debug("TFlatFileWriter.OpenFile " + FileName);
  if (FileName.empty()) throw Exception("TFlatFileWriter.OpenFile: no file name");
  // Reopening closes the current file first, which can throw if its writes failed.
  if (IsFileOpen()) CloseFile();
  ForceFileFolder(FileName);
  std::error_code ec;
  if (std::filesystem::exists(FileName, ec)) {
    const std::string bak = FileName + ".bak";
    // Any older ".bak" is removed first, and that error is ignored. The rename reports into the
    // same ec, so only a failed rename throws.
    std::filesystem::remove(bak, ec);
    std::filesystem::rename(FileName, bak, ec);
    if (ec) throw Exception("Cannot rename \"" + FileName + "\" to \"" + bak + "\": " + ec.message());
  }
  // Binary mode writes the encoded bytes without newline translation.
  Stream = std::make_unique<std::ofstream>(FileName, std::ios::binary | std::ios::trunc);
  if (!Stream->is_open()) {
    Stream.reset();
    throw Exception("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
  }
  const std::string bom = ByteOrderMark();
  if (!bom.empty()) Stream->write(bom.data(), std::streamsize(bom.size()));
}

void TFlatFileWriter::CloseFile() {
  if (!Stream) return;
  bool failed = false;
  if (Stream->is_open()) {
    Stream->flush();
    // The stream is checked after flush and again after close, so a failure at either point is
    // reported. Stream is reset before the throw, so the file is not left open.
    failed = !*Stream;
    Stream->close();
    failed = failed || !*Stream;
  }
  Stream.reset();
  if (failed) throw Exception("Cannot write file \"" + FileName + "\"");
}

std::string TFlatFileWriter::ByteOrderMark() const {
  // Encoding names are compared exactly. Any other name, "ANSI" and plain "UTF-8" included, gets
  // no mark.
  if (Encoding == "UTF-8 + BOM") return "\xEF\xBB\xBF";
  if (Encoding == "Unicode") return "\xFF\xFE";
  if (Encoding == "Unicode Big Endian") return "\xFE\xFF";
  return "";
}

std::string TFlatFileWriter::EncodeText(const std::string& text) const {
  // Order matters here. Any name containing "UTF-8" passes the text through unchanged, and
  // "Unicode Big Endian" maps to UTF-16 BE (1201). Every remaining name, "Unicode" included, falls
  // to UTF-16 LE (1200).
  if (Encoding == "ANSI") return Utf8ToCodePage(text, SystemAnsiCodePage());
  if (Encoding.find("UTF-8") != std::string::npos) return text;
  if (Encoding == "Unicode Big Endian") return Utf8ToCodePage(text, 1201);
  return Utf8ToCodePage(text, 1200);
}

void TFlatFileWriter::WriteText(const std::string& text) {
  // A write to a closed writer throws instead of being dropped. The stream state is checked after
  // each write, so a failure surfaces at the row that caused it.
  if (!IsFileOpen()) throw Exception("File is not open: \"" + FileName + "\"");
  const std::string bytes = EncodeText(text);
  Stream->write(bytes.data(), std::streamsize(bytes.size()));
  if (!*Stream) throw Exception("Cannot write file \"" + FileName + "\"");
}

}  // namespace qv
