#pragma once
// The about box: the program's icon, name (with the architecture it was built
// for), version line, copyright, a support link and a comment.
#include <QDialog>
#include <QLabel>
#include <string>

#include "ui/LinkLabel.h"

namespace qv {

// A label showing a program's version through a mask with four "%s": major,
// minor, release and build.
class TVersionLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TVersionLabel(QWidget* parent = nullptr);
  const std::string& FileName() const { return FileName_; }
  // Any name stands for the running program, the only one whose version is known.
  void SetFileName(const std::string& fileName);
  const std::string& Mask() const { return Mask_; }
  void SetMask(const std::string& mask);

 private:
  void Recompute();
  std::string FileName_;
  std::string Mask_;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  QLabel* ProgramIcon;
  QLabel* ProductName;
  TVersionLabel* VersionLabel1;
  QLabel* Copyright;
  QLabel* HyperType;
  TLinkLabel* HyperLink1;
  QLabel* Comments;
};

// What the about box shows; Execute shows it modally.
class TAboutBoxDialog {
 public:
  std::string ProductName;
  std::string Copyright;
  std::string Comments;
  std::string HyperType;
  std::string URL;
  bool Execute(QWidget* parent = nullptr);
};

// The main window's "About": the product's own values.
void ShowAboutBox(QWidget* parent);

}  // namespace qv
