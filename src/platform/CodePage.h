#pragma once
// Code-page conversion between Windows code-page numbers and UTF-8, over iconv.
#include <string>

#include "platform/Exception.h"

namespace qv {

// The system ANSI code page: DBF tables with code page 0 are read in it and
// Windows batch files (".bat", ".cmd") are written in it; everything else the
// program writes for people or the shell here is UTF-8. Windows-1252 unless
// QUORVANE_ANSI_CODEPAGE or SetSystemAnsiCodePage says otherwise.
int SystemAnsiCodePage();
void SetSystemAnsiCodePage(int codePage);

// The iconv name of a Windows code page ("CP1252", "CP437", "MACINTOSH", ...);
// empty when this platform has no converter for it.
std::string IconvName(int codePage);
bool CodePageSupported(int codePage);

// Decodes bytes in the code page to UTF-8. Bytes the code page cannot map become
// U+FFFD; 65001 means the bytes are UTF-8 already. Throws Exception for a
// code page this platform cannot convert.
std::string CodePageToUtf8(const std::string& bytes, int codePage);
// Encodes UTF-8 into the code page; characters it cannot hold become '?'.
std::string Utf8ToCodePage(const std::string& utf8, int codePage);
// The first character of the UTF-8 text that the code page cannot hold (as
// UTF-8); empty when every character fits. Throws Exception for a code page
// this platform cannot convert.
std::string FirstUnmappableCharacter(const std::string& utf8, int codePage);

}  // namespace qv
