#pragma once
// The date-format parser: names the layout of a date text with a format word,
// offers the format list to the column map, proposes a column's format from its
// samples, rewrites a value of a known format into the text a target database
// accepts, and parses a value into a date-time. Database kinds derive from it.
// Not reentrant: a conversion keeps its work in Format() and Value().
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "formats/DateFormatDetector.h"
#include "formats/DateLocaleTranslator.h"
#include "platform/DateTime.h"
#include "base/HashedNameValueList.h"

namespace qv {

// Sample rows of a source: each row holds its field texts in column order.
using TSampleRows = std::vector<std::vector<std::string>>;

extern const char* const kAutoDetect;      // "Auto Detect"
extern const char* const kDetectPerRecord;  // "detect per record" (compared in lower case)

class TDateFormatParser : public TObject {
 public:
  TDateFormatParser();
  ~TDateFormatParser() override;

  // Fills SupportedFormats: the formats the target database needs rewritten.
  virtual void AddSupportedFormats() {}
  // Rewrites Value() of a supported format.
  virtual void NormalizeValue() {}
  // Final clean-up of Value().
  virtual void CleanValue() {}
  // The text shown for a format word.
  virtual std::string DisplayForm(const std::string& format) const { return format; }
  // DisplayForm(Detect(text)), or DefaultFormat() when nothing matched.
  virtual std::string DetectDisplay(const std::string& text);

  void ClearLearned();
  std::string DefaultFormat() const;
  // ClearLearned, then the detector's answer.
  std::string Detect(const std::string& text);
  // "CANNOT DETECT" or the format word of the column's last non-empty value.
  std::string DetectColumnRaw(const TSampleRows& sampleRows, int index);
  // Like DetectColumnRaw but skipping "N/A" and answering DefaultFormat() when
  // nothing is known; a detected word is returned as its display form.
  std::string DetectColumn(const TSampleRows& sampleRows, int index);
  // The value as the target database accepts it; an empty text stays empty.
  std::string ConvertValue(const std::string& text, const std::string& format);
  // The date-time of a value of a known format; 1900-01-01 when the value does
  // not fit the format. Throws EConvertError for out-of-range parts.
  TDateTime ParseDateTime(const std::string& text, const std::string& format);
  // The date-time of a value when it fits the format; false when it does not
  // or a part is out of range.
  bool TryParseDateTime(const std::string& text, const std::string& format, TDateTime& value);
  // The format word of a format or of its display form.
  std::string FormatWord(const std::string& format) const;

  const THashedNameValueList& TokenPatterns() const { return TokenPatterns_; }
  const THashedNameValueList& FormatPatterns() const { return FormatPatterns_; }
  const THashedNameValueList& DisplayFormats() const { return DisplayFormats_; }
  const std::vector<std::string>& SupportedFormats() const { return SupportedFormats_; }
  const std::vector<std::string>& PatternGroups() const { return PatternGroups_; }
  const std::vector<std::string>& MonthWordFormats() const { return MonthWordFormats_; }
  const std::vector<std::string>& AmPmFormats() const { return AmPmFormats_; }
  const std::vector<std::string>& OfferedFormats() const { return OfferedFormats_; }
  const std::string& GivenFormat() const { return GivenFormat_; }
  const std::string& Format() const { return Format_; }
  const std::string& Value() const { return Value_; }
  const TDateFormatDetector& Detector() const { return *Detector_; }
  const TDateLocaleTranslator& Translator() const { return *Translator_; }

 protected:
  struct TDeferBuild {};
  // For derived kinds: builds nothing; the derived constructor calls BuildLists()
  // once its overrides are in place.
  explicit TDateFormatParser(TDeferBuild);
  // Fills the lists in their fixed order (token patterns, format patterns,
  // display forms, supported formats, offered formats).
  void BuildLists();
  bool IsSupported(const std::string& format) const;
  static bool InList(const std::vector<std::string>& list, const std::string& item);

  THashedNameValueList TokenPatterns_;
  THashedNameValueList FormatPatterns_;
  THashedNameValueList DisplayFormats_;
  std::vector<std::string> SupportedFormats_;
  std::vector<std::string> PatternGroups_;
  std::vector<std::string> MonthWordFormats_;
  std::vector<std::string> AmPmFormats_;
  std::string GivenFormat_;
  std::string Format_;
  std::string Value_;
  std::unique_ptr<TDateFormatDetector> Detector_;
  std::unique_ptr<TDateLocaleTranslator> Translator_;
  std::vector<std::string> OfferedFormats_;

 private:
  // The rewrite of an Excel serial number ("Excel Date", "Excel DateTime", "Excel Time").
  std::string ConvertExcelSerial(const std::string& text) const;
  // The month number ("1" to "12") of a month word, by MonthToNumber first.
  std::string MonthWordNumber(const std::string& word) const;
};

// The serial number of an "Excel ..." value read with the user's decimal
// separator (or ".", the separator the detection patterns use); 0 when unreadable.
double ReadExcelSerial(const std::string& text);
bool IsExcelFormat(const std::string& format);

}  // namespace qv
