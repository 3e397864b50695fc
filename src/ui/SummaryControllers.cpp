/*
 * Builds the run-option controls of the summary page and binds two controllers to them.
 * AddRunOptions creates and names the widgets. Each UI package lists the names its controller
 * needs, and CreateView fetches the widgets by those names, so all three must agree. Each
 * controller watches its widgets for OnChange through a TSimpleView. LoadOptions copies a
 * session's options into the widgets with events muted, and SaveOptions copies them back. The rows
 * controller shows the count and skip fields only for "Part"; the misc controller proposes a dated
 * log file name and checks each new name.
 */
#include "ui/SummaryControllers.h"

#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "base/AppSettings.h"
#include "platform/TextUtil.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "ui/SimpleView.h"
#include "ui/logic/DestinationLogic.h"

namespace qv {

namespace {

// Counts are non-negative, with no practical upper limit.
QSpinBox* Spin(QWidget* page, const char* name, const QString& accessible) {
  auto* spin = Named(new QSpinBox(page), name, accessible);
  spin->setRange(0, INT_MAX);
  spin->setMinimumWidth(90);
  return spin;
}

}  // namespace

void AddRunOptions(QWidget* page, QVBoxLayout* body) {
  auto* grid = new QGridLayout;
  body->addLayout(grid);
  auto* type = Named(new QComboBox(page), "cbbConvertRows", "Convert Rows");
  type->addItems({"All", "Part"});
  auto* rows = Spin(page, "edtConvertRows", "Rows to convert");
  auto* skipLabel = Named(new QLabel("Skip Rows", page), "lblSkipRows", "Skip Rows");
  auto* skip = Spin(page, "edtSkipRows", "Skip Rows");
  skipLabel->setBuddy(skip);
  auto* typeLabel = Named(new QLabel("Convert Rows ", page), "lblConvertRows", "Convert Rows");
  typeLabel->setBuddy(type);
  auto* row = new QHBoxLayout;
  row->addWidget(type);
  row->addWidget(rows);
  row->addSpacing(12);
  row->addWidget(skipLabel);
  row->addWidget(skip);
  row->addStretch(1);
  grid->addWidget(typeLabel, 0, 0);
  grid->addLayout(row, 0, 1);
  auto* errors = Spin(page, "edtErrorsToAllow", "Errors to allow");
  auto* errorsLabel = Named(new QLabel("Errors to allow", page), "lblErrorsToAllow", "Errors to allow");
  errorsLabel->setBuddy(errors);
  auto* errorsRow = new QHBoxLayout;
  errorsRow->addWidget(errors);
  errorsRow->addStretch(1);
  grid->addWidget(errorsLabel, 1, 0);
  grid->addLayout(errorsRow, 1, 1);
  auto* log = Named(new QLineEdit(page), "edtLogFile", "Log File");
  // Only the browse button sets it.
  log->setReadOnly(true);
  auto* browse = Named(new QToolButton(page), "btnBrowseLogFile", "Browse for the log file");
  browse->setText("...");
  auto* logLabel = Named(new QLabel("Log File", page), "lblLogFile", "Log File");
  logLabel->setBuddy(log);
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log, 1);
  logRow->addWidget(browse);
  grid->addWidget(logLabel, 2, 0);
  grid->addLayout(logRow, 2, 1);
  grid->setColumnStretch(1, 1);
  QObject::connect(browse, &QToolButton::clicked, log, [page, log] {
    // An existing log file is accepted without an overwrite prompt; the current name seeds the
    // dialog.
    const QString chosen = QFileDialog::getSaveFileName(page, "Log File", log->text(), "Log files (*.log);;All files (*)",
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
    // Cancel returns an empty name, which leaves the field as it was.
    if (!chosen.isEmpty()) log->setText(chosen);
  });
  // Tab order runs through the count fields and on to the browse button.
  QWidget::setTabOrder(type, rows);
  QWidget::setTabOrder(rows, skip);
  QWidget::setTabOrder(skip, errors);
  QWidget::setTabOrder(errors, browse);
}

TConvertRowsSelectUIPackage::TConvertRowsSelectUIPackage() {
  // Names of the widgets AddRunOptions creates for the rows controller; Get looks each one up by
  // these strings.
  Required_ = {"cbbConvertRows", "edtConvertRows", "edtSkipRows", "lblSkipRows"};
}
TConvertMiscUIPackage::TConvertMiscUIPackage() { Required_ = {"edtErrorsToAllow", "edtLogFile"}; }

void TConvertRowsSelectController::CreateView() {
  auto* pkg = PartAs<TConvertRowsSelectUIPackage>();
  Type_ = pkg->Get<QComboBox>("cbbConvertRows");
  Rows_ = pkg->Get<QSpinBox>("edtConvertRows");
  Skip_ = pkg->Get<QSpinBox>("edtSkipRows");
  SkipLabel_ = pkg->Get<QLabel>("lblSkipRows");
  auto view = std::make_unique<TSimpleView>();
  view->Watch(Type_, "OnChange", &QComboBox::currentIndexChanged);
  view->Watch(Rows_, "OnChange", &QSpinBox::valueChanged);
  view->Watch(Skip_, "OnChange", &QSpinBox::valueChanged);
  QObject::connect(Type_, &QComboBox::currentIndexChanged, Type_, [this] { ShowPart(); });
  View_ = std::move(view);
  View_->MuteEvents();
  // The combo already shows "All" after addItems, so this changes nothing and emits nothing. The
  // explicit ShowPart hides the Part fields for that starting state.
  Type_->setCurrentIndex(0);
  ShowPart();
  View_->RestoreEvents();
}

void TConvertRowsSelectController::ShowPart() {
  const bool part = Type_->currentIndex() > 0;
  Rows_->setVisible(part);
  Skip_->setVisible(part);
  SkipLabel_->setVisible(part);
}

void TConvertRowsSelectController::LoadOptions() {
  auto& o = ModelAs<TConvertRowsSelectOptions>(Model_);
  View_->MuteEvents();
  // findText matches the exact item text by default, so a stored "part" in lower case is caught by
  // the SameText test below. An unknown type leaves the combo where it was.
  const int i = Type_->findText(Q(o.LoadRowsType));
  if (i >= 0) Type_->setCurrentIndex(i);
  if (SameText(o.LoadRowsType, "part")) Type_->setCurrentIndex(1);
  // Called directly so the Part fields match the loaded type whether or not the index changed.
  ShowPart();
  Rows_->setValue(o.LoadRows);
  Skip_->setValue(o.SkipRows);
  View_->RestoreEvents();
}

void TConvertRowsSelectController::SaveOptions() {
  auto& o = ModelAs<TConvertRowsSelectOptions>(Model_);
  // "All" and an unset type mean the same: a session that had none keeps none.
  if (!(o.LoadRowsType.empty() && Type_->currentIndex() == 0)) o.LoadRowsType = S(Type_->currentText());
  // Only the exact text "All" zeroes the count; any other stored type keeps the spin's value.
  o.LoadRows = o.LoadRowsType != "All" ? Rows_->value() : 0;
  o.SkipRows = Skip_->value();
}

void TConvertMiscController::CreateView() {
  auto* pkg = PartAs<TConvertMiscUIPackage>();
  Errors_ = pkg->Get<QSpinBox>("edtErrorsToAllow");
  LogFile_ = pkg->Get<QLineEdit>("edtLogFile");
  auto view = std::make_unique<TSimpleView>();
  view->Watch(Errors_, "OnChange", &QSpinBox::valueChanged);
  view->Watch(LogFile_, "OnChange", &QLineEdit::textChanged);
  // A name chosen with the browse button is tried at once.
  QObject::connect(LogFile_, &QLineEdit::textChanged, LogFile_, [this](const QString& text) {
    Guarded([this, text] { SetLogFile(S(text)); });
  });
  View_ = std::move(view);
  const QDate today = QDate::currentDate();
  View_->MuteEvents();
  // The default name is built from the product's app-data folder and today's year, month and day.
  // Like loaded values, it is set between MuteEvents and RestoreEvents.
  LogFile_->setText(Q(DefaultLogFileName(AppDataFolder(ProductWord), today.year(), today.month(), today.day())));
  View_->RestoreEvents();
}

void TConvertMiscController::SetLogFile(const std::string& fileName) {
  const std::string message = CheckLogFile(fileName);
  // An empty message means the name passed the check, so it stays.
  if (message.empty()) return;
  ShowInfo(LogFile_->window(), Q(message));
  // A rejected name is removed after the message, so a following SaveOptions stores an empty log
  // file.
  LogFile_->clear();
}

void TConvertMiscController::LoadOptions() {
  auto& o = ModelAs<TConvertMiscOptions>(Model_);
  View_->MuteEvents();
  Errors_->setValue(o.ErrorsToAllow);
  LogFile_->setText(Q(o.LogFile));
  View_->RestoreEvents();
}

void TConvertMiscController::SaveOptions() {
  auto& o = ModelAs<TConvertMiscOptions>(Model_);
  o.ErrorsToAllow = Errors_->value();
  // Stores whatever the field holds, which may be empty after a failed check.
  o.LogFile = S(LogFile_->text());
}

}  // namespace qv
