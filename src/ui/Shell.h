#pragma once
// The desktop's "open" for files, web addresses and new mail.
#include <string>

class QWidget;

namespace qv {

// Opens the user guide at an anchor ("logon"); says so when it is missing.
void OpenGuide(const std::string& anchor = "", QWidget* parent = nullptr);
// Opens a file with its program; says so when it does not exist.
void OpenFile(const std::string& fileName, QWidget* parent = nullptr);
void OpenUrl(const std::string& url);
void OpenMail(const std::string& address);

}  // namespace qv
