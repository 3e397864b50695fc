/*
 * Provides three dialogs for a scheduled task: an account dialog, a one-list chooser for a new
 * action's kind, and the tabbed properties dialog TPropsDlg. TPropsDlg activates the task, builds
 * four tabs whose widgets depend on Newer_, then LoadValues copies the definition into the widgets
 * and into working copies of the actions, triggers and account name. Only one action and one
 * trigger are shown at a time. ShownAction_ and ShownTrigger_ record which entry the fields belong
 * to, and StoreAction and StoreTrigger write the fields back before another entry is shown. accept
 * moves everything into the definition and calls Deactivate(true), while reject calls
 * Deactivate(false).
 */
#include "ui/TaskPropsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "base/Log.h"
#include "ui/FormRows.h"
#include "ui/TriggerPanels.h"
#include "ui/UiUtil.h"
#include "ui/logic/TaskLogic.h"

namespace qv {

namespace {

// A captioned single-line field in the next grid row. BuildTaskTab expects to find a field's
// caption label under the field's name with "edt" replaced by "lbl".
QLineEdit* AddEdit(QGridLayout* grid, QWidget* parent, const char* name, const QString& caption,
                   bool readOnly = false) {
  auto* edit = AddCaptioned<QLineEdit>(grid, parent, name, caption);
  edit->setReadOnly(readOnly);
  return edit;
}

// Tab moves focus instead of typing a tab character, and the caption is aligned to the top of the
// multi-line field.
QPlainTextEdit* AddMemo(QGridLayout* grid, QWidget* parent, const char* name, const QString& caption) {
  auto* edit = AddCaptioned<QPlainTextEdit>(grid, parent, name, caption, Qt::AlignTop);
  edit->setTabChangesFocus(true);
  return edit;
}

// Creates the button without a layout; the caller places it.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  return AddButton(parent, nullptr, name, text);
}

// "OK" and "Cancel" of a small dialog, at the end of its layout.
void AddOkCancel(QDialog* dialog, QBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

// A tab page laid out as a grid of captions and fields.
std::pair<QWidget*, QGridLayout*> GridTab(const char* name) {
  auto* tab = new QWidget;
  tab->setObjectName(name);
  auto* grid = new QGridLayout(tab);
  // Column 1, the fields, takes the spare width.
  grid->setColumnStretch(1, 1);
  return {tab, grid};
}

// Text for the Action column. It is empty for a kind outside the three shown.
const char* ActionCaption(TTaskActionKind kind) {
  switch (kind) {
    case TTaskActionKind::Exec: return "Start a programm";
    case TTaskActionKind::Email: return "Send E-mail";
    case TTaskActionKind::Message: return "Display message";
  }
  return "";
}

// StoreTrigger uses this test to decide whether a trigger keeps its begin date.
bool IsMonthlyOrWeekly(TTriggerKind k) {
  return k == TTriggerKind::Weekly || k == TTriggerKind::MonthlyByDay || k == TTriggerKind::MonthlyByWeekday;
}

}  // namespace

// --- Account ---

TfrmTaskAccount::TfrmTaskAccount(QWidget* parent, const std::string& userName) : QDialog(parent) {
  setObjectName("frmTaskAccount");
  setWindowTitle("Task Account Details");
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  outer->addLayout(grid);
  edtUser_ = AddEdit(grid, this, "edtUserName", "&User name:");
  edtPassword_ = AddEdit(grid, this, "edtPassword", "&Password:");
  edtPassword_->setEchoMode(QLineEdit::Password);
  auto* show = new QCheckBox("&Show password", this);
  show->setObjectName("chkShowPassword");
  show->setAccessibleName("Show password");
  // The checkbox goes into a new row under the fields column.
  grid->addWidget(show, grid->rowCount(), 1);
  chkSystem_ = new QCheckBox("Use SYSTEM &account (admin rights required!)", this);
  chkSystem_->setObjectName("chkSystemAccount");
  chkSystem_->setAccessibleName("Use SYSTEM account (admin rights required!)");
  // Spans the caption and field columns.
  grid->addWidget(chkSystem_, grid->rowCount(), 0, 1, 2);
  outer->addStretch(1);
  AddOkCancel(this, outer);
  connect(show, &QCheckBox::toggled, this,
          [this](bool on) { edtPassword_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
  // The user name and password fields are disabled while the SYSTEM account is ticked.
  const auto sync = [this] {
    edtUser_->setEnabled(!chkSystem_->isChecked());
    edtPassword_->setEnabled(!chkSystem_->isChecked());
  };
  connect(chkSystem_, &QCheckBox::toggled, this, sync);
  edtUser_->setText(Q(userName));
  // The loaded state always shows, but only an administrator can change the box.
  chkSystem_->setChecked(SystemAccountTicked(userName));
  chkSystem_->setEnabled(IsUserAnAdmin());
  // Called once directly because setChecked emits toggled only when the state changes; an unticked
  // box set to unticked emits nothing.
  sync();
  resize(380, sizeHint().height());
}

// Both values are empty while SYSTEM is ticked. TPropsDlg shows an empty account name as "SYSTEM".
std::string TfrmTaskAccount::UserName() const { return chkSystem_->isChecked() ? "" : S(edtUser_->text()); }
std::string TfrmTaskAccount::Password() const { return chkSystem_->isChecked() ? "" : S(edtPassword_->text()); }

// --- Select action ---

TSelectActionsForm::TSelectActionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectActionsForm");
  setWindowTitle("Select Action");
  auto* outer = new QVBoxLayout(this);
  lbActions_ = new QListWidget(this);
  lbActions_->setObjectName("lbActions");
  lbActions_->setAccessibleName("Action");
  // Row order must follow TTaskActionKind's values, because Kind casts the row number straight to
  // the enum.
  lbActions_->addItems({"Run application", "Send E-Mail", "Show Message"});
  lbActions_->setCurrentRow(0);
  outer->addWidget(lbActions_);
  AddOkCancel(this, outer);
  connect(lbActions_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(260, 180);
}

TTaskActionKind TSelectActionsForm::Kind() const {
  // With no current row (-1) the first kind is returned.
  return static_cast<TTaskActionKind>(std::max(0, lbActions_->currentRow()));
}

// --- Properties ---

TPropsDlg::TPropsDlg(QWidget* parent, TTaskItem& task, TTaskScheduler& scheduler) : QDialog(parent), Task_(task) {
  setObjectName("PropsDlg");
  setWindowTitle(Q(task.Name()));
  // True only when the scheduler reports the newer generation and is not restricted to the older
  // interface. This value decides which widgets are shown and which definition fields accept
  // writes.
  Newer_ = scheduler.NewerGeneration() && !scheduler.OlderInterfaceOnly;
  // The task is activated before any widget reads from it. accept and reject each call Deactivate.
  Task_.Activate();
  auto* outer = new QVBoxLayout(this);
  pgcProps_ = new QTabWidget(this);
  pgcProps_->setObjectName("pgcProps");
  pgcProps_->setAccessibleName("Task properties");
  // The tabs must exist before LoadValues fills them.
  pgcProps_->addTab(BuildTaskTab(), "Task");
  pgcProps_->addTab(BuildScheduleTab(), "Schedule");
  pgcProps_->addTab(BuildSettingsTab(), "Settings");
  pgcProps_->addTab(BuildCustomTab(), "Custom");
  outer->addWidget(pgcProps_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = Button(this, "btnOK", "OK");
  auto* cancel = Button(this, "btnCancel", "Cancel");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  // OK goes through Guarded. accept returns without closing the dialog when saving fails.
  connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { accept(); }); });
  connect(cancel, &QPushButton::clicked, this, &TPropsDlg::reject);
  LoadValues();
  // At least 540 by 500, or larger when the size hint needs more.
  resize(QSize(540, 500).expandedTo(sizeHint()));
}

QWidget* TPropsDlg::BuildTaskTab() {
  auto* tab = new QWidget;
  tab->setObjectName("tsTask");
  auto* outer = new QVBoxLayout(tab);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  outer->addLayout(grid);
  // The task name is read-only and set only here, not in LoadValues.
  AddEdit(grid, tab, "edtTaskName", "Task:", true)->setText(Q(Task_.Name()));
  edtApplication_ = AddEdit(grid, tab, "edtApplication", "Application:", true);
  edtParameters_ = AddEdit(grid, tab, "edtParameters", "&Parameters:");
  edtWorkDir_ = AddEdit(grid, tab, "edtWorkDir", "&Work Dir:");
  // On the newer interface these are the fields of the action below.
  for (QLineEdit* e : {edtParameters_, edtWorkDir_}) {
    e->setVisible(!Newer_);
    // The label name comes from the field name, for example "edtWorkDir" gives "lblWorkDir".
    tab->findChild<QLabel*>(e->objectName().replace("edt", "lbl"))->setVisible(!Newer_);
  }
  edtCreator_ = AddEdit(grid, tab, "edtCreator", "&Creator:");
  edtAccount_ = AddEdit(grid, tab, "edtAccount", "Run as:", true);
  auto* account = Button(tab, "btnSetAccount", "Set &Account...");
  // Placed in column 2 of the row just added for "Run as:".
  grid->addWidget(account, grid->rowCount() - 1, 2);
  connect(account, &QPushButton::clicked, this, [this] { EditAccount(); });

  auto* actions = new QWidget(tab);
  actions->setObjectName("pnlActions");
  actions->setVisible(Newer_);
  auto* actionsLayout = new QGridLayout(actions);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  lvActions_ = new QTreeWidget(actions);
  lvActions_->setObjectName("lvActions");
  lvActions_->setAccessibleName("Actions");
  lvActions_->setRootIsDecorated(false);
  lvActions_->setHeaderLabels({"Action", "Details"});
  lvActions_->header()->resizeSection(0, 100);
  lvActions_->header()->resizeSection(1, 180);
  lvActions_->setMaximumHeight(90);
  auto* add = Button(actions, "btnAddAction", "&Add");
  auto* del = Button(actions, "btnDeleteAction", "&Delete");
  auto* side = new QVBoxLayout;
  side->addWidget(add);
  side->addWidget(del);
  side->addStretch(1);
  actionsLayout->addWidget(lvActions_, 0, 0);
  actionsLayout->addLayout(side, 0, 1);

  pnlActionFields_ = new QStackedWidget(actions);
  pnlActionFields_->setObjectName("pnlActionFields");
  // Pages are added to the stacked widget in call order, so execute is page 0, mail is page 1 and
  // message is page 2. ShowAction picks a page by casting the action's kind to int, so this order
  // must follow TTaskActionKind.
  const auto page = [this](const char* name) {
    auto* w = new QWidget(pnlActionFields_);
    w->setObjectName(name);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setColumnStretch(1, 1);
    pnlActionFields_->addWidget(w);
    return std::make_pair(w, g);
  };
  auto [exec, execGrid] = page("pnlExecAction");
  // The index order is used by StoreAction and ShowAction: 0 is the program path, 1 the arguments
  // and 2 the start folder.
  ExecFields_ = {AddEdit(execGrid, exec, "edtProgram", "Program &name:"),
                 AddEdit(execGrid, exec, "edtActionParameters", "Pa&rameters:"),
                 AddEdit(execGrid, exec, "edtStartFolder", "&Start in:")};
  execGrid->setRowStretch(execGrid->rowCount(), 1);
  auto [mail, mailGrid] = page("pnlMailAction");
  // The index order is 0 sender, 1 recipient, 2 subject, 3 server and 4 attachment. The body is
  // kept separately in edtMailBody_.
  MailFields_ = {AddEdit(mailGrid, mail, "edtMailFrom", "&From:"), AddEdit(mailGrid, mail, "edtMailTo", "&To:"),
                 AddEdit(mailGrid, mail, "edtMailSubject", "Su&bject:"),
                 AddEdit(mailGrid, mail, "edtMailServer", "SMTP ser&ver:"),
                 AddEdit(mailGrid, mail, "edtMailAttachment", "Attac&hment:")};
  edtMailBody_ = AddMemo(mailGrid, mail, "edtMailBody", "&Message:");
  auto [message, messageGrid] = page("pnlMessageAction");
  edtMessageTitle_ = AddEdit(messageGrid, message, "edtMessageTitle", "T&itle:");
  edtMessageBody_ = AddMemo(messageGrid, message, "edtMessageBody", "&Message:");
  actionsLayout->addWidget(pnlActionFields_, 1, 0, 1, 2);
  outer->addWidget(actions, 1);
  connect(add, &QPushButton::clicked, this, [this] { AddAction(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteAction(); });
  // The fields of the action shown so far are stored before the new current action is shown; -1
  // means no action is current.
  connect(lvActions_, &QTreeWidget::currentItemChanged, this, [this] {
    StoreAction();
    ShowAction(lvActions_->currentItem() ? lvActions_->indexOfTopLevelItem(lvActions_->currentItem()) : -1);
  });

  chkHighest_ = new QCheckBox("Run with highest privileges", tab);
  chkHighest_->setObjectName("chkHighestPrivileges");
  chkHighest_->setAccessibleName("Run with highest privileges");
  chkHighest_->setVisible(Newer_);
  // Only administrators can tick this box, and accept checks IsUserAnAdmin again.
  chkHighest_->setEnabled(IsUserAnAdmin());
  outer->addWidget(chkHighest_);
  // The stretch is added only on the older interface. On the newer one the actions panel, added
  // with stretch 1, takes the spare height.
  if (!Newer_) outer->addStretch(1);
  return tab;
}

QWidget* TPropsDlg::BuildScheduleTab() {
  QWidget* tab = nullptr;
  QGridLayout* grid = nullptr;
  std::tie(tab, grid) = GridTab("tsSchedule");
  const auto value = [&](const char* name, const QString& caption) {
    // An empty QGridLayout still reports one row, so the first value goes to row 0 explicitly and
    // each later one to a new row below.
    const int row = grid->count() == 0 ? 0 : grid->rowCount();
    auto* label = new QLabel(caption, tab);
    label->setObjectName(QString(name) + "Caption");
    auto* text = new QLabel(tab);
    text->setObjectName(name);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(label, row, 0);
    grid->addWidget(text, row, 1);
    return text;
  };
  lblNextRun_ = value("lblNextRun", "Next Run Time:");
  lblLastRun_ = value("lblLastRun", "Last Run Time:");
  auto* schedule = new QLabel("&Schedule:", tab);
  schedule->setObjectName("lblSchedule");
  lbTriggers_ = new QListWidget(tab);
  lbTriggers_->setObjectName("lbTriggers");
  lbTriggers_->setAccessibleName("Schedule");
  lbTriggers_->setMaximumHeight(70);
  schedule->setBuddy(lbTriggers_);
  // rowCount grows with every addWidget, so the caption, the list, the panels and the button each
  // get their own row.
  grid->addWidget(schedule, grid->rowCount(), 0, 1, 2);
  grid->addWidget(lbTriggers_, grid->rowCount(), 0, 1, 2);
  Panels_ = new TTriggerPanels(tab);
  grid->addWidget(Panels_, grid->rowCount(), 0, 1, 2);
  auto* edit = Button(tab, "btnEdit", "&Edit...");
  // Hidden on the newer interface and disabled here.
  edit->setVisible(!Newer_);
  edit->setEnabled(false);
  grid->addWidget(edit, grid->rowCount(), 1, Qt::AlignRight);
  grid->setRowStretch(grid->rowCount(), 1);
  // The trigger shown so far is written back before the newly selected one is loaded into the
  // panels.
  connect(lbTriggers_, &QListWidget::currentRowChanged, this, [this](int row) {
    StoreTrigger();
    ShowTrigger(row);
  });
  return tab;
}

QWidget* TPropsDlg::BuildSettingsTab() {
  auto* tab = new QWidget;
  tab->setObjectName("tsSettings");
  auto* outer = new QVBoxLayout(tab);
  auto* flags = new QLabel(Newer_ ? "Flags" : "&Flags:", tab);
  flags->setObjectName("lblFlags");
  lbFlags_ = new QListWidget(tab);
  lbFlags_->setObjectName("lbFlags");
  lbFlags_->setAccessibleName("Flags");
  flags->setBuddy(lbFlags_);
  // Item i stands for bit i of the bit set, both in LoadValues and in accept.
  for (const auto& text : Newer_ ? NewerSettingTexts() : OlderFlagTexts()) {
    auto* item = new QListWidgetItem(Q(text), lbFlags_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  outer->addWidget(flags);
  outer->addWidget(lbFlags_, 1);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  if (Newer_) {
    const auto& lists = TaskDurationLists();
    // Durations_ is indexed like TaskDurationLists, not in display order. The rows show lists 4,
    // 5, 1, 2, 0 and then 3.
    Durations_.resize(lists.size());
    const auto combo = [&](std::size_t i, const char* name) {
      auto* c = new QComboBox(tab);
      c->setObjectName(name);
      c->setAccessibleName(lists[i].Caption);
      for (const auto& e : lists[i].Entries) c->addItem(Q(e));
      Durations_[i] = c;
      return c;
    };
    const auto row = [&](QWidget* caption, QComboBox* c, const QString& after = QString()) {
      // Same first-row rule as in the schedule tab.
      const int r = grid->count() == 0 ? 0 : grid->rowCount();
      grid->addWidget(caption, r, 0);
      grid->addWidget(c, r, 1);
      if (!after.isEmpty()) {
        auto* tail = new QLabel(after, tab);
        // The trailing label's name comes from the combo's name, for example "cbbRestartCount"
        // gives "lblRestartCountTail".
        tail->setObjectName(c->objectName().replace("cbb", "lbl") + "Tail");
        grid->addWidget(tail, r, 2);
      }
    };
    const auto label = [&](std::size_t i, QComboBox* c) {
      auto* l = new QLabel(lists[i].Caption, tab);
      l->setObjectName(c->objectName().replace("cbb", "lbl"));
      l->setBuddy(c);
      return l;
    };
    QComboBox* idle = combo(4, "cbbIdleDuration");
    row(label(4, idle), idle);
    QComboBox* wait = combo(5, "cbbIdleWait");
    row(label(5, wait), wait);
    QComboBox* restart = combo(1, "cbbRestartInterval");
    // The restart interval row is captioned by a checkbox that enables lists 1 and 2.
    chkRestart_ = new QCheckBox(lists[1].Caption, tab);
    chkRestart_->setObjectName("chkRestart");
    chkRestart_->setAccessibleName(lists[1].Caption);
    row(chkRestart_, restart);
    QComboBox* count = combo(2, "cbbRestartCount");
    row(label(2, count), count, "times");
    QComboBox* limit = combo(0, "cbbExecutionTimeLimit");
    row(label(0, limit), limit);
    QComboBox* after = combo(3, "cbbDeleteAfter");
    row(label(3, after), after);
    const auto sync = [this] {
      Durations_[1]->setEnabled(chkRestart_->isChecked());
      Durations_[2]->setEnabled(chkRestart_->isChecked());
    };
    connect(chkRestart_, &QCheckBox::toggled, this, sync);
  } else {
    cbbPriority_ = new QComboBox(tab);
    cbbPriority_->setObjectName("cbbPriority");
    cbbPriority_->setAccessibleName("Priority");
    // The item index is stored directly as d.Priority.
    cbbPriority_->addItems({"Idle", "Normal", "High", "Real Time"});
    auto* priority = new QLabel("P&riority:", tab);
    priority->setObjectName("lblPriority");
    priority->setBuddy(cbbPriority_);
    grid->addWidget(priority, 0, 0);
    grid->addWidget(cbbPriority_, 0, 1);
    const auto spin = [&](const char* name, const QString& caption, int r) {
      auto* s = new QSpinBox(tab);
      s->setObjectName(name);
      // Values from 0 to 999 minutes.
      s->setRange(0, 999);
      s->setSuffix(" min");
      s->setAccessibleName(caption);
      auto* l = new QLabel(caption, tab);
      l->setObjectName(QString(name).replace("spe", "lbl"));
      l->setBuddy(s);
      grid->addWidget(l, r, 0);
      grid->addWidget(s, r, 1);
      return s;
    };
    speIdle_ = spin("speIdle", "Minimum idle time:", 1);
    speIdleWait_ = spin("speIdleWait", "Wait for idle-time:", 2);
    connect(lbFlags_, &QListWidget::itemChanged, this, [this] {
      // Whenever any item's check state changes, the sixth item (bit 5) decides whether the idle
      // spin boxes are enabled. LoadValues sets their first state from kTaskStartOnlyIfIdle.
      const bool idle = lbFlags_->item(5)->checkState() == Qt::Checked;
      speIdle_->setEnabled(idle);
      speIdleWait_->setEnabled(idle);
    });
  }
  // Column 3 takes the spare width, so the captions, combos and trailing labels keep their natural
  // widths.
  grid->setColumnStretch(3, 1);
  return tab;
}

QWidget* TPropsDlg::BuildCustomTab() {
  QWidget* tab = nullptr;
  QGridLayout* grid = nullptr;
  std::tie(tab, grid) = GridTab("tsCustom");
  edtComment_ = AddMemo(grid, tab, "edtComment", "C&omments:");
  edtData_ = AddMemo(grid, tab, "edtData", "&Data:");
  return tab;
}

void TPropsDlg::LoadValues() {
  const TTaskDefinition& d = Task_.Definition;
  // The older-interface fields are filled on both interfaces; on the newer one they stay hidden.
  edtApplication_->setText(Q(d.ApplicationName()));
  edtParameters_->setText(Q(d.Parameters()));
  edtWorkDir_->setText(Q(d.WorkingDirectory()));
  edtCreator_->setText(Q(d.Creator));
  Account_ = d.AccountName;
  edtAccount_->setText(Account_.empty() ? "SYSTEM" : Q(Account_));
  // Working copies: the definition changes only in accept.
  Actions_ = d.Actions;
  for (std::size_t i = 0; i < Actions_.size(); ++i) {
    // The row is created first because FillActionRow looks it up by index.
    new QTreeWidgetItem(lvActions_);
    FillActionRow(int(i));
  }
  lvActions_->resizeColumnToContents(0);
  // The Action column is at least 100 px wide.
  if (lvActions_->header()->sectionSize(0) < 100) lvActions_->header()->resizeSection(0, 100);
  // Making the first row current fires currentItemChanged, which shows action 0. With no actions
  // the fields panel is disabled.
  if (!Actions_.empty()) lvActions_->setCurrentItem(lvActions_->topLevelItem(0));
  else ShowAction(-1);
  chkHighest_->setChecked(d.RunWithHighestPrivileges);

  lblNextRun_->setText(Q(ScheduleRunTimeText(Task_.NextRunTime())));
  lblLastRun_->setText(Q(ScheduleRunTimeText(Task_.MostRecentRunTime())));
  Triggers_ = d.Triggers;
  for (const auto& t : Triggers_) lbTriggers_->addItem(Q(TriggerText(t)));
  // Setting row 0 fires currentRowChanged, which loads the first trigger into the panels. With no
  // triggers the panels keep their defaults.
  if (!Triggers_.empty()) lbTriggers_->setCurrentRow(0);

  const std::uint32_t bits = Newer_ ? d.Settings : d.Flags;
  for (int i = 0; i < lbFlags_->count(); ++i)
    lbFlags_->item(i)->setCheckState(bits & (1u << i) ? Qt::Checked : Qt::Unchecked);
  if (Newer_) {
    const auto values = TimePropertyValues(d.TimeProperties);
    const auto& lists = TaskDurationLists();
    for (std::size_t i = 0; i < lists.size(); ++i) {
      QComboBox* c = Durations_[i];
      // An empty value selects the list's preset. Otherwise the matching entry is looked up,
      // giving -1 when there is none.
      int index = values[i].empty() ? lists[i].Preset : ListIndexOfDuration(lists[i].Entries, values[i]);
      if (index < 0) {
        // A value set elsewhere stays as it is (a text without a blank is kept).
        c->addItem(Q(values[i]));
        // The appended text is the last item.
        index = c->count() - 1;
      }
      c->setCurrentIndex(index);
    }
    // Restart is ticked when a restart interval is stored.
    chkRestart_->setChecked(!d.TimeProperties.RestartInterval.empty());
    // Set directly because setChecked fires toggled only on a change.
    Durations_[1]->setEnabled(chkRestart_->isChecked());
    Durations_[2]->setEnabled(chkRestart_->isChecked());
  } else {
    // The stored priority is used as the combo index unchanged.
    cbbPriority_->setCurrentIndex(d.Priority);
    speIdle_->setValue(d.IdleMinutes);
    speIdleWait_->setValue(d.IdleDeadlineMinutes);
    const bool idle = d.Flags & kTaskStartOnlyIfIdle;
    speIdle_->setEnabled(idle);
    speIdleWait_->setEnabled(idle);
  }
  edtComment_->setPlainText(Q(d.Comment));
  edtData_->setPlainText(Q(d.Data));
}

void TPropsDlg::FillActionRow(int row) {
  QTreeWidgetItem* item = lvActions_->topLevelItem(row);
  const TTaskAction& a = Actions_[std::size_t(row)];
  item->setText(0, ActionCaption(a.Kind));
  // The Details column shows the program path for execute, the recipient for e-mail and the title
  // for a message.
  item->setText(1, Q(a.Kind == TTaskActionKind::Exec ? a.Path : a.Kind == TTaskActionKind::Email ? a.To : a.Title));
}

void TPropsDlg::StoreAction() {
  // Nothing is stored while no action is shown, for example when ShownAction_ is -1 after
  // AddAction or DeleteAction. Only the fields of the action's own kind are written.
  if (ShownAction_ < 0 || ShownAction_ >= int(Actions_.size())) return;
  TTaskAction& a = Actions_[std::size_t(ShownAction_)];
  switch (a.Kind) {
    case TTaskActionKind::Exec:
      a.Path = S(ExecFields_[0]->text());
      a.Arguments = S(ExecFields_[1]->text());
      a.WorkingDirectory = S(ExecFields_[2]->text());
      break;
    case TTaskActionKind::Email:
      a.From = S(MailFields_[0]->text());
      a.To = S(MailFields_[1]->text());
      a.Subject = S(MailFields_[2]->text());
      a.Server = S(MailFields_[3]->text());
      a.Attachment = S(MailFields_[4]->text());
      a.Body = S(edtMailBody_->toPlainText());
      break;
    case TTaskActionKind::Message:
      a.Title = S(edtMessageTitle_->text());
      a.MessageBody = S(edtMessageBody_->toPlainText());
      break;
  }
  FillActionRow(ShownAction_);
}

void TPropsDlg::ShowAction(int row) {
  ShownAction_ = row;
  // The fields panel is disabled whenever no action is shown.
  pnlActionFields_->setEnabled(row >= 0);
  if (row < 0 || row >= int(Actions_.size())) return;
  const TTaskAction& a = Actions_[std::size_t(row)];
  pnlActionFields_->setCurrentIndex(static_cast<int>(a.Kind));
  // All pages are filled, not just the visible one, so text left from a previously shown action is
  // replaced by this action's values, which may be empty.
  ExecFields_[0]->setText(Q(a.Path));
  ExecFields_[1]->setText(Q(a.Arguments));
  ExecFields_[2]->setText(Q(a.WorkingDirectory));
  MailFields_[0]->setText(Q(a.From));
  MailFields_[1]->setText(Q(a.To));
  MailFields_[2]->setText(Q(a.Subject));
  MailFields_[3]->setText(Q(a.Server));
  MailFields_[4]->setText(Q(a.Attachment));
  edtMailBody_->setPlainText(Q(a.Body));
  edtMessageTitle_->setText(Q(a.Title));
  edtMessageBody_->setPlainText(Q(a.MessageBody));
}

void TPropsDlg::AddAction() {
  TSelectActionsForm chooser(this);
  if (chooser.exec() != QDialog::Accepted) return;
  // Saves the current action's fields before the list changes.
  StoreAction();
  TTaskAction a;
  a.Kind = chooser.Kind();
  Actions_.push_back(a);
  new QTreeWidgetItem(lvActions_);
  FillActionRow(int(Actions_.size()) - 1);
  // With ShownAction_ at -1, the StoreAction run by the currentItemChanged handler below does
  // nothing; the fields were already stored above.
  ShownAction_ = -1;
  lvActions_->setCurrentItem(lvActions_->topLevelItem(int(Actions_.size()) - 1));
}

void TPropsDlg::DeleteAction() {
  QTreeWidgetItem* item = lvActions_->currentItem();
  if (!item) return;
  const int row = lvActions_->indexOfTopLevelItem(item);
  // The index is cleared first, so the currentItemChanged that deleting the item may fire cannot
  // store fields into a removed or shifted position.
  ShownAction_ = -1;
  // Actions_ and the tree rows stay in the same order, so the row number is the vector index.
  Actions_.erase(Actions_.begin() + row);
  delete item;
  QTreeWidgetItem* now = lvActions_->currentItem();
  // Shows whichever row is current after the deletion, or disables the panel when none is.
  ShowAction(now ? lvActions_->indexOfTopLevelItem(now) : -1);
}

void TPropsDlg::StoreTrigger() {
  if (ShownTrigger_ < 0 || ShownTrigger_ >= int(Triggers_.size())) return;
  TTaskTrigger& t = Triggers_[std::size_t(ShownTrigger_)];
  // Only time triggers are written back from the panels; other triggers stay as they were loaded.
  if (!IsTimeTrigger(t.Kind)) return;
  const TDateTime begin = t.BeginDate;
  Panels_->Apply(t);
  // An edited weekly or monthly trigger keeps its first day: "every 2 weeks"
  // counts from it.
  if (IsMonthlyOrWeekly(t.Kind)) t.BeginDate = begin;
  // Updates the list entry to the edited trigger's text.
  lbTriggers_->item(ShownTrigger_)->setText(Q(TriggerText(t)));
}

void TPropsDlg::ShowTrigger(int row) {
  ShownTrigger_ = row;
  if (row < 0 || row >= int(Triggers_.size())) return;
  // Any kind of trigger is loaded into the panels.
  Panels_->Load(Triggers_[std::size_t(row)]);
}

void TPropsDlg::EditAccount() {
  TfrmTaskAccount dialog(this, Account_);
  if (dialog.exec() != QDialog::Accepted) return;
  Account_ = dialog.UserName();
  // The password goes to the task at once, while the account name reaches the definition only in
  // accept. An empty name means the SYSTEM account.
  Task_.SetAccountInformation(Account_, dialog.Password());
  edtAccount_->setText(Account_.empty() ? "SYSTEM" : Q(Account_));
}

void TPropsDlg::accept() {
  // The fields shown right now are written into the working copies before those copies are used.
  StoreAction();
  StoreTrigger();
  TTaskDefinition& d = Task_.Definition;
  if (Newer_) {
    d.Actions = Actions_;
    // Highest privileges are stored only if the user is an administrator when pressing OK.
    d.RunWithHighestPrivileges = chkHighest_->isChecked() && IsUserAnAdmin();
  } else {
    // On the older interface, parameters and working directory go into the execute action returned
    // by MakeExecAction.
    TTaskAction& a = d.MakeExecAction();
    a.Arguments = S(edtParameters_->text());
    a.WorkingDirectory = S(edtWorkDir_->text());
  }
  d.Creator = S(edtCreator_->text());
  d.AccountName = Account_;
  d.Triggers = Triggers_;
  std::uint32_t bits = 0;
  for (int i = 0; i < lbFlags_->count(); ++i)
    if (lbFlags_->item(i)->checkState() == Qt::Checked) bits |= 1u << i;
  if (Newer_) {
    d.Settings = bits;
    std::vector<std::string> texts;
    for (QComboBox* c : Durations_) texts.push_back(S(c->currentText()));
    // With restart unticked, both the interval and count texts go to TimePropertiesOf empty.
    if (!chkRestart_->isChecked()) texts[1] = texts[2] = "";
    d.TimeProperties = TimePropertiesOf(texts);
  } else {
    d.Flags = bits;
    d.Priority = cbbPriority_->currentIndex();
    d.IdleMinutes = speIdle_->value();
    d.IdleDeadlineMinutes = speIdleWait_->value();
  }
  d.Comment = S(edtComment_->toPlainText());
  d.Data = S(edtData_->toPlainText());
  try {
    // If saving fails the message is shown and the dialog stays open. The edits already written
    // into the definition stay there.
    Task_.Deactivate(true);
  } catch (const Exception& e) {
    ShowInfo(this, Q(e.Message()));
    return;
  }
  TLog::Global().Info("Task changed: " + Task_.Name());
  QDialog::accept();
}

void TPropsDlg::reject() {
  // Deactivation without saving. Any exception it throws is not caught here.
  Task_.Deactivate(false);
  QDialog::reject();
}

}  // namespace qv
