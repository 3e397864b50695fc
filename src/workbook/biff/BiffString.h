#pragma once
// BIFF8 unicode strings: a character count (8 or 16 bits), an option byte
// (0x01 UTF-16LE characters, else one byte per character; 0x04 extended data;
// 0x08 rich-text runs), then the characters, runs and extended data.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/cfb/CompoundFile.h"

namespace qv {

struct TBiffRichRun {
  std::uint16_t Position = 0;  // first character the run's font applies to
  std::uint16_t Font = 0;      // BIFF font index as stored
  bool operator==(const TBiffRichRun& o) const { return Position == o.Position && Font == o.Font; }
};

struct TBiffString {
  std::u16string Text;
  std::vector<TBiffRichRun> Runs;  // option 0x08
  TByteBuffer ExtData;             // option 0x04 (phonetic data), kept as read
  // Option byte as read; 0 for a string made here. Writers derive the width
  // from the text and the 0x04/0x08 bits from ExtData/Runs.
  std::uint8_t ReadOptions = 0;
  bool operator==(const TBiffString& o) const {
    return Text == o.Text && Runs == o.Runs && ExtData == o.ExtData;
  }
};

enum class TBiffCountWidth { Bits8, Bits16 };

// True when some character does not fit one byte, so the string is stored as UTF-16.
bool BiffNeedsWide(const std::u16string& text);

// Appends count, option byte and characters (no runs, no extended data): one
// byte per character when all fit, else UTF-16 (always UTF-16 with forceWide).
// Fails when the text is longer than the count field can hold.
void AppendBiffString(TByteBuffer& out, const std::u16string& text, TBiffCountWidth width, bool forceWide = false);
void AppendBiffString(TByteBuffer& out, const std::string& utf8, TBiffCountWidth width, bool forceWide = false);

// The byte form of a string as it would be written in one piece.
TByteBuffer BiffStringBytes(const std::u16string& text, TBiffCountWidth width, bool forceWide = false);

}  // namespace qv
