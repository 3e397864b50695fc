/*
 * Builds the about dialog and fills it. TAboutBox only lays out the labels.
 * TAboutBoxDialog::Execute sets their texts from its strings, hides the support row when it has
 * nothing to show and runs the dialog modally. ShowAboutBox supplies the product's own strings.
 * TVersionLabel formats the running program's version through its mask whenever the mask or file
 * name changes.
 */
#include "ui/AboutBox.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/ProgramVersion.h"
#include "platform/Params.h"
#include "platform/TextUtil.h"
#include "ui/UiUtil.h"
#include "ui/logic/DialogLogic.h"

namespace qv {

TVersionLabel::TVersionLabel(QWidget* parent) : QLabel(parent), Mask_(DefaultVersionMask) {
  setTextFormat(Qt::PlainText);
  Recompute();
}

void TVersionLabel::SetFileName(const std::string& fileName) {
  if (SameText(fileName, FileName_)) return;
  FileName_ = ProgramPath();
  Recompute();
}

void TVersionLabel::SetMask(const std::string& mask) {
  if (mask == Mask_) return;
  Mask_ = mask;
  Recompute();
}

void TVersionLabel::Recompute() {
  // The version text is split into its parts and put through the mask; the file name plays no part
  // here, and the accessible name follows the shown text.
  setText(Q(FormatVersionMask(Mask_, SplitVersion(ProgramVersionText()))));
  setAccessibleName(text());
}

namespace {
QLabel* PanelLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}
}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName("pnlAbout");
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* grid = new QGridLayout(panel);
  grid->setHorizontalSpacing(10);

  ProgramIcon = new QLabel(panel);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setAccessibleName("Program icon");
  // Fixed at 33 by 33 with scaled contents, so any icon size fills the same square.
  ProgramIcon->setFixedSize(33, 33);
  ProgramIcon->setScaledContents(true);
  QIcon icon = QApplication::windowIcon();
  // Without an application icon a standard style icon is shown instead, so the square is never
  // blank.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
  ProgramIcon->setPixmap(icon.pixmap(33, 33));

  ProductName = PanelLabel("ProductName", panel);
  QFont bold = ProductName->font();
  bold.setBold(true);
  ProductName->setFont(bold);
  VersionLabel1 = new TVersionLabel(panel);
  VersionLabel1->setObjectName("VersionLabel1");
  Copyright = PanelLabel("Copyright", panel);
  HyperType = PanelLabel("HyperType", panel);
  HyperType->setText("Support:");
  HyperLink1 = new TLinkLabel(panel);
  HyperLink1->setObjectName("HyperLink1");
  Comments = PanelLabel("Comments", panel);
  Comments->setWordWrap(true);

  // The icon spans the first two rows beside the name and version; column 2 and row 5 take the
  // spare space, keeping the texts at the top left.
  grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(ProductName, 0, 1, 1, 2);
  grid->addWidget(VersionLabel1, 1, 1, 1, 2);
  grid->addWidget(Copyright, 2, 1, 1, 2);
  grid->addWidget(HyperType, 3, 1);
  grid->addWidget(HyperLink1, 3, 2);
  grid->addWidget(Comments, 4, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(5, 1);
  layout->addWidget(panel, 1);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addStretch(1);
  layout->addLayout(row);
  setMinimumSize(324, 213);
  resize(324, 213);
}

bool TAboutBoxDialog::Execute(QWidget* parent) {
  TAboutBox box(parent);
  // The name is followed by the build architecture in parentheses.
  box.ProductName->setText(Q(ProductName + " (" + BuildArchitecture() + ")"));
  box.Copyright->setText(Q(Copyright));
  box.Comments->setText(Q(Comments));
  box.HyperType->setText(Q(HyperType));
  box.HyperLink1->SetAddress(URL);
  // A blank support row would only leave a gap.
  const bool support = !HyperType.empty() || !URL.empty();
  box.HyperType->setVisible(support);
  box.HyperLink1->setVisible(support);
  box.VersionLabel1->SetFileName(ProgramPath());
  // Accessible names are copied after the texts are set, so they carry the final values.
  for (QLabel* label : {box.ProductName, box.Copyright, box.Comments, box.HyperType})
    label->setAccessibleName(label->text());
  // Lets a long comment grow the dialog past its minimum size before it is shown.
  box.adjustSize();
  box.exec();
  // Always true, however the dialog was closed.
  return true;
}

void ShowAboutBox(QWidget* parent) {
  TAboutBoxDialog about;
  about.ProductName = ProductWord;
  about.Copyright = "Copyright \xC2\xA9 Halvick";
  about.Comments = "Turns DBF tables into XLSX and XLS workbooks.";
  // The support row shows the maker's homepage when config.ini names one.
  const std::string homepage = DefaultHelpLinks().Homepage;
  // Without a homepage HyperType and URL stay empty, so Execute hides the support row.
  if (!homepage.empty()) {
    about.HyperType = "Support:";
    about.URL = homepage;
  }
  about.Execute(parent);
}

}  // namespace qv
