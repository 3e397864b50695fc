/*
 * Builds a scheduled task in a five-page wizard held in a stacked widget. ShowPage uses the
 * TTaskPage value as the stack index, so the pages must be built in enum order. Next runs the
 * current page's leave handler, which can keep the user on the page; NextTaskPage or
 * PreviousTaskPage then picks the target from Kind_. Task_ is created or taken over on leaving
 * Task Name and filled by later pages. It is committed with Deactivate(true) on Finish and dropped
 * on Cancel or on going back to Task Name. Every edit recomputes whether Next is enabled.
 */
#include "ui/NewTaskWizard.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "base/Log.h"
#include "platform/Params.h"
#include "platform/TaskScheduler.h"
#include "platform/TextUtil.h"
#include "ui/FormRows.h"
#include "ui/TriggerPanels.h"
#include "ui/UiUtil.h"

namespace qv {

namespace {

// Falls back to ProgramPath() unchanged when it is empty or when making it absolute fails.
std::string OwnProgram() {
  std::error_code ec;
  const auto path = std::filesystem::absolute(ProgramPath(), ec);
  return ec || ProgramPath().empty() ? ProgramPath() : path.string();
}

// Kinds whose page offers the Any User / Specific User choice.
bool HasUserChoice(TTriggerKind kind) {
  return kind == TTriggerKind::AtLogon || kind == TTriggerKind::OnSessionConnect ||
         kind == TTriggerKind::OnSessionDisconnect || kind == TTriggerKind::OnWorkstationLock ||
         kind == TTriggerKind::OnWorkstationUnlock;
}

// Only session connect and disconnect also offer the remote/local choice.
bool HasConnectionChoice(TTriggerKind kind) {
  return kind == TTriggerKind::OnSessionConnect || kind == TTriggerKind::OnSessionDisconnect;
}

}  // namespace

TNewTaskWizard::TNewTaskWizard(QWidget* parent, TTaskScheduler& scheduler, const std::string& application)
    : QDialog(parent), Scheduler_(scheduler) {
  setObjectName("NewTaskWizard");
  setWindowTitle("Scheduled task wizard");
  // The highest-privileges box is shown only when the scheduler is of the newer generation and not
  // limited to its older interface.
  Newer_ = Scheduler_.NewerGeneration() && !Scheduler_.OlderInterfaceOnly;
  auto* outer = new QVBoxLayout(this);
  Pages_ = new QStackedWidget(this);
  Pages_->setObjectName("pgcWizard");
  outer->addWidget(Pages_, 1);
  BuildCustomDataPage();
  BuildTaskNamePage();
  BuildTriggerPage();
  BuildAccountPage();
  BuildFinishPage();

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  outer->addWidget(line);
  auto* buttons = new QHBoxLayout;
  btnAdvanced_ = AddButton(this, buttons, "btnAdvanced", "&Advanced...");
  buttons->addStretch(1);
  btnBack_ = AddButton(this, buttons, "btnBack", "< &Back");
  btnNext_ = AddButton(this, buttons, "btnNext", "&Next >");
  auto* cancel = AddButton(this, buttons, "btnCancel", "Cancel");
  btnNext_->setDefault(true);
  outer->addLayout(buttons);
  // The scheduler's own property pages exist only on the older interface.
  btnAdvanced_->setVisible(!Scheduler_.NewerGeneration());
  // ShowPage enables it only on the Finish page.
  btnAdvanced_->setEnabled(false);
  connect(btnBack_, &QPushButton::clicked, this, [this] { Guarded([this] { Back(); }); });
  connect(btnNext_, &QPushButton::clicked, this, [this] { Guarded([this] { Next(); }); });
  connect(cancel, &QPushButton::clicked, this, &TNewTaskWizard::reject);

  // A batch file runs as it is; the program itself gets the task name.
  edtApplication_->setText(Q(application.empty() ? OwnProgram() : application));
  edtCreator_->setText(Q(CurrentUserName()));
  edtUserName_->setText(Q(CurrentUserName()));
  lbSchedule_->setCurrentRow(0);
  ShowPage(TTaskPage::CustomData);
  // Fixed at 438×279, or larger wherever the laid-out contents need more.
  setFixedSize(QSize(438, 279).expandedTo(sizeHint()));
}

TNewTaskWizard::~TNewTaskWizard() = default;

// Page layout item 0 is the bold title and item 1 the grid. AddEdit and the page builders rely on
// itemAt(1) being that grid. The title's name replaces "ts" with "lblTitle", e.g. "tsFinish"
// becomes "lblTitleFinish".
QWidget* TNewTaskWizard::NewPage(const char* name, const QString& title) {
  auto* page = new QWidget(Pages_);
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(title, page);
  caption->setObjectName(QString(name).replace("ts", "lblTitle"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
  Pages_->addWidget(page);
  return page;
}

// Every edit re-evaluates the Next button as its text changes.
QLineEdit* TNewTaskWizard::AddEdit(QWidget* page, const char* name, const QString& caption) {
  auto* grid = static_cast<QGridLayout*>(page->layout()->itemAt(1)->layout());
  auto* edit = AddCaptioned<QLineEdit>(grid, page, name, caption);
  connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  return edit;
}

void TNewTaskWizard::BuildCustomDataPage() {
  QWidget* page = NewPage("tsCustomData", "Custom Data");
  edtApplication_ = AddEdit(page, "edtApplication", "&Application:");
  auto* grid = static_cast<QGridLayout*>(page->layout()->itemAt(1)->layout());
  auto* browse = AddButton(page, nullptr, "btnBrowse", "&Browse...");
  grid->addWidget(browse, 0, 2);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, "Application", edtApplication_->text(),
                                                      "Applications (*.exe *.sh);;All Files (*)");
    if (!file.isEmpty()) edtApplication_->setText(file);
  });
  edtParameters_ = AddEdit(page, "edtParameters", "&Parameters:");
  edtWorkDir_ = AddEdit(page, "edtWorkDir", "&Work Dir:");
  edtCreator_ = AddEdit(page, "edtCreator", "&Creator:");
  edtComments_ = AddEdit(page, "edtComments", "C&omments:");
  // A hint, not a comment: an untouched box saves no comment.
  edtComments_->setPlaceholderText("Type your comments here...");
  chkHighest_ = new QCheckBox("Run with highest privileges", page);
  chkHighest_->setObjectName("chkHighestPrivileges");
  chkHighest_->setAccessibleName("Run with highest privileges");
  chkHighest_->setVisible(Newer_);
  // Disabled for non-admins. LeaveTaskName checks admin rights again before setting the flag.
  chkHighest_->setEnabled(IsUserAnAdmin());
  grid->addWidget(chkHighest_, grid->rowCount(), 1);
}

void TNewTaskWizard::BuildTaskNamePage() {
  QWidget* page = NewPage("tsTaskName", "Task Name");
  edtTaskName_ = AddEdit(page, "edtTaskName", "Task &name:");
  auto* grid = static_cast<QGridLayout*>(page->layout()->itemAt(1)->layout());
  auto* perform = new QLabel("Perform this task:", page);
  perform->setObjectName("lblPerform");
  grid->addWidget(perform, 1, 0, 1, 2);
  auto* row = new QHBoxLayout;
  lbSchedule_ = new QListWidget(page);
  lbSchedule_->setObjectName("lbSchedule");
  lbSchedule_->setAccessibleName("Perform this task");
  for (const auto& e : ScheduleEntries(Scheduler_.NewerGeneration())) lbSchedule_->addItem(Q(e));
  perform->setBuddy(lbSchedule_);
  // Every entry readable without scrolling sideways.
  lbSchedule_->setMinimumWidth(lbSchedule_->sizeHintForColumn(0) + 2 * lbSchedule_->frameWidth() + 4);
  lbSchedule_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row->addWidget(lbSchedule_, 3);

  auto* choices = new QVBoxLayout;
  pnlSessionUser_ = new QWidget(page);
  pnlSessionUser_->setObjectName("pnlSessionUser");
  auto* users = new QVBoxLayout(pnlSessionUser_);
  users->setContentsMargins(0, 0, 0, 0);
  rbAnyUser_ = new QRadioButton("Any User", pnlSessionUser_);
  rbAnyUser_->setObjectName("rbAnyUser");
  rbAnyUser_->setAccessibleName("Any User");
  rbAnyUser_->setChecked(true);
  rbSpecificUser_ = new QRadioButton("Specific User", pnlSessionUser_);
  rbSpecificUser_->setObjectName("rbSpecificUser");
  rbSpecificUser_->setAccessibleName("Specific User");
  edtSessionUser_ = new QLineEdit(pnlSessionUser_);
  edtSessionUser_->setObjectName("edtSessionUser");
  edtSessionUser_->setAccessibleName("User name of the session");
  edtSessionUser_->setEnabled(false);
  // The user-name box is editable only while Specific User is checked.
  connect(rbSpecificUser_, &QRadioButton::toggled, edtSessionUser_, &QLineEdit::setEnabled);
  users->addWidget(rbAnyUser_);
  users->addWidget(rbSpecificUser_);
  users->addWidget(edtSessionUser_);
  pnlConnection_ = new QWidget(page);
  pnlConnection_->setObjectName("pnlConnection");
  auto* connection = new QVBoxLayout(pnlConnection_);
  connection->setContentsMargins(0, 0, 0, 0);
  rbRemote_ = new QRadioButton("Connection from remote computer", pnlConnection_);
  rbRemote_->setObjectName("rbRemote");
  rbRemote_->setAccessibleName("Connection from remote computer");
  auto* local = new QRadioButton("Connection from local computer", pnlConnection_);
  local->setObjectName("rbLocal");
  local->setAccessibleName("Connection from local computer");
  local->setChecked(true);
  connection->addWidget(rbRemote_);
  connection->addWidget(local);
  // Hidden choices keep their room, so the page is as wide as it will ever need.
  for (QWidget* w : {pnlSessionUser_, pnlConnection_}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  choices->addWidget(pnlSessionUser_);
  choices->addWidget(pnlConnection_);
  choices->addStretch(1);
  row->addLayout(choices, 4);
  grid->addLayout(row, 2, 0, 1, 2);
  connect(lbSchedule_, &QListWidget::currentRowChanged, this, [this] {
    UpdateSessionChoices();
    UpdateButtons();
  });
  // With no row chosen yet, the panels are set for the Once kind.
  UpdateSessionChoices();
}

void TNewTaskWizard::BuildTriggerPage() {
  QWidget* page = NewPage("tsTriggerDetails", "Trigger Details");
  auto* grid = static_cast<QGridLayout*>(page->layout()->itemAt(1)->layout());
  Panels_ = new TTriggerPanels(page);
  grid->addWidget(Panels_, 0, 0, 1, 2);
  connect(Panels_, &TTriggerPanels::Changed, this, [this] { UpdateButtons(); });
}

void TNewTaskWizard::BuildAccountPage() {
  QWidget* page = NewPage("tsAccountInfo", "Account Info");
  edtUserName_ = AddEdit(page, "edtUserName", "&User name:");
  edtPassword_ = AddEdit(page, "edtPassword", "&Password:");
  edtPassword_->setEchoMode(QLineEdit::Password);
}

void TNewTaskWizard::BuildFinishPage() {
  QWidget* page = NewPage("tsFinish", "Finish");
  auto* grid = static_cast<QGridLayout*>(page->layout()->itemAt(1)->layout());
  lblFinishName_ = new QLabel(page);
  lblFinishName_->setObjectName("lblFinishName");
  lblFinishName_->setWordWrap(true);
  auto* perform = new QLabel("Windows will perform this task:", page);
  perform->setObjectName("lblWillPerform");
  lblFinishTrigger_ = new QLabel(page);
  lblFinishTrigger_->setObjectName("lblFinishTrigger");
  lblFinishTrigger_->setWordWrap(true);
  grid->addWidget(lblFinishName_, 0, 0, 1, 2);
  grid->addWidget(perform, 1, 0, 1, 2);
  grid->addWidget(lblFinishTrigger_, 2, 0, 1, 2);
}

// Row -1 (no selection) counts as Once, the same mapping ChosenKind uses.
void TNewTaskWizard::UpdateSessionChoices() {
  const int entry = lbSchedule_->currentRow();
  const TTriggerKind kind = entry < 0 ? TTriggerKind::Once : ScheduleKindOf(entry, false);
  pnlSessionUser_->setVisible(HasUserChoice(kind));
  pnlConnection_->setVisible(HasConnectionChoice(kind));
}

TTriggerKind TNewTaskWizard::ChosenKind() const {
  const int entry = lbSchedule_->currentRow();
  return entry < 0 ? TTriggerKind::Once : ScheduleKindOf(entry, false);
}

// The Finish labels are filled from Task_ only if a task exists. The accessible name drops the ">"
// of "&Next >" and trims what is left. Back is disabled on the first page.
void TNewTaskWizard::ShowPage(TTaskPage page) {
  Page_ = page;
  Pages_->setCurrentIndex(int(page));
  if (page == TTaskPage::Finish && Task_) {
    lblFinishName_->setText(Q(Task_->Name()));
    lblFinishTrigger_->setText(Q(Task_->TriggerText()));
  }
  btnNext_->setText(page == TTaskPage::Finish ? "&Finish" : "&Next >");
  btnNext_->setAccessibleName(SpokenCaption(btnNext_->text()).remove('>').trimmed());
  btnBack_->setEnabled(page != TTaskPage::CustomData);
  btnAdvanced_->setEnabled(page == TTaskPage::Finish);
  UpdateButtons();
}

void TNewTaskWizard::UpdateButtons() {
  // Edits and trigger panels are built before the buttons and can signal before btnNext_ exists.
  if (!btnNext_) return;
  TTaskWizardState s;
  s.Page = Page_;
  s.ScheduleEntry = lbSchedule_->currentRow();
  s.TaskName = S(edtTaskName_->text());
  // On Trigger Details the live panel kind counts; on other pages, the kind fixed when Task Name
  // was left.
  s.Kind = Page_ == TTaskPage::TriggerDetails ? Panels_->Kind() : Kind_;
  s.WeekDays = Panels_->WeekDays();
  s.Months = Panels_->Months();
  s.UserName = S(edtUserName_->text());
  btnNext_->setEnabled(TaskNextEnabled(s));
}

void TNewTaskWizard::Next() {
  // Leave handlers returning false keep the wizard on the current page. Finish returns without
  // changing page, because FinishClick accepts the dialog only when saving succeeds.
  if (!btnNext_->isEnabled()) return;
  switch (Page_) {
    case TTaskPage::CustomData: break;
    case TTaskPage::TaskName:
      if (!LeaveTaskName()) return;
      break;
    case TTaskPage::TriggerDetails: LeaveTriggerDetails(); break;
    case TTaskPage::AccountInfo:
      if (!LeaveAccountInfo()) return;
      break;
    case TTaskPage::Finish: FinishClick(); return;
  }
  ShowPage(NextTaskPage(Page_, Kind_));
}

void TNewTaskWizard::Back() {
  const TTaskPage to = PreviousTaskPage(Page_, Kind_);
  // The task is made when "Task Name" is left: going back there starts it
  // anew, so a changed name or schedule is never saved under the old one.
  if (to == TTaskPage::TaskName) DropTask();
  ShowPage(to);
}

// On the first pass the task is looked up by name. An existing one is reused only if the user
// agrees to replace it. Otherwise a new one is created and given a single trigger of the chosen
// kind. A declined replacement or a scheduler exception keeps the user on Task Name with no task.
bool TNewTaskWizard::LeaveTaskName() {
  Kind_ = ChosenKind();
  const std::string name = Trim(S(edtTaskName_->text()));
  const TDateTime now = NowDateTime();
  if (!Task_) {
    try {
      std::unique_ptr<TTaskItem> existing = Scheduler_.ActivateItem(name);
      if (existing) {
        const QString question =
            QString("A task with the name %1 already exists.  Do you want to replace it?").arg(Q(name));
        QMessageBox box(QMessageBox::Question, ProductWord, question, QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName("msgReplaceTask");
        if (box.exec() != QMessageBox::Yes) return false;
        Task_ = std::move(existing);
      } else {
        Task_ = Scheduler_.CreateItem(name);
      }
    } catch (const Exception& e) {
      ShowInfo(this, Q(e.Message()));
      return false;
    }
    Task_->Definition.Triggers = {MakeTrigger(Kind_, now)};
  }
  TTaskDefinition& d = Task_->Definition;
  TTaskAction& action = d.MakeExecAction();
  action.Path = S(edtApplication_->text());
  // TaskParameters builds the arguments from the typed parameters, the application path, this
  // program's path and the task name.
  action.Arguments = TaskParameters(S(edtParameters_->text()), action.Path, OwnProgram(), name);
  action.WorkingDirectory = S(edtWorkDir_->text());
  d.RunWithHighestPrivileges = Newer_ && chkHighest_->isChecked() && IsUserAnAdmin();
  d.Comment = S(edtComments_->text());
  d.Creator = S(edtCreator_->text());
  TTaskTrigger& t = d.Triggers.front();
  t.Kind = Kind_;
  // The cast through long long drops the fraction of now. StartTime then holds that fraction, e.g.
  // 45000.75 gives BeginDate 45000 and StartTime 0.75.
  t.BeginDate = static_cast<TDateTime>(static_cast<long long>(now));
  if (IsSessionKind(Kind_)) {
    t.StartTime = now - t.BeginDate;
    // The session user is kept only when Specific User is checked and the kind offers that choice;
    // otherwise it is empty. Spaces are trimmed.
    t.UserName = rbSpecificUser_->isChecked() && HasUserChoice(Kind_) ? Trim(S(edtSessionUser_->text())) : "";
    t.Connection = rbRemote_->isChecked() ? TSessionConnection::Remote : TSessionConnection::Local;
  }
  // The trigger panels switch to the chosen kind before the Trigger Details page shows.
  Panels_->ShowKind(Kind_);
  return true;
}

// Each time the page is left, the trigger is rebuilt from the panels and replaces the earlier one.
// Kind_ follows the panels, so page navigation uses the kind chosen there.
void TNewTaskWizard::LeaveTriggerDetails() {
  Kind_ = Panels_->Kind();
  TTaskTrigger t = MakeTrigger(Kind_, NowDateTime());
  Panels_->Apply(t);
  Task_->Definition.Triggers = {t};
}

bool TNewTaskWizard::LeaveAccountInfo() {
  const std::string user = Trim(S(edtUserName_->text()));
  // A blank user name keeps the wizard on this page. The password is passed untrimmed.
  if (user.empty()) return false;
  Task_->SetAccountInformation(user, S(edtPassword_->text()));
  return true;
}

// Releases the task with Deactivate(false), where FinishClick uses true. Task_ then becomes null.
void TNewTaskWizard::DropTask() {
  if (!Task_) return;
  Task_->Deactivate(false);
  Task_.reset();
}

// When Deactivate(true) throws, Task_ is kept and the wizard stays on Finish, so the user can go
// back and change it.
void TNewTaskWizard::FinishClick() {
  try {
    Task_->Deactivate(true);
  } catch (const Exception& e) {
    // What the scheduler cannot carry out (an event it does not know, another
    // account): the user goes back and changes it.
    ShowInfo(this, Q(e.Message()));
    return;
  }
  TLog::Global().Info("Task created: " + Task_->Name());
  accept();
}

// Cancel and closing the dialog both come here. The task is dropped before the dialog closes.
void TNewTaskWizard::reject() {
  DropTask();
  QDialog::reject();
}

}  // namespace qv
