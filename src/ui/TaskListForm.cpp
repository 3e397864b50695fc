/*
 * Shows the scheduled tasks of one TTaskScheduler in a modal window with a toolbar, a bold banner
 * naming the target computer, a task table and two context menus. Column 0 of each row keeps the
 * index of its task in the scheduler under kIndexRole, and TaskOf maps a row back to its task
 * through that index. Refresh rebuilds every row from a fresh scheduler read, while FillRow
 * rewrites one row in place after a run or a property edit. The toolbar actions reach their
 * handlers through Guarded. UpdateActions sets each action's enabled state from the number of
 * selected rows whenever the selection changes or the list is rebuilt.
 */
#include "ui/TaskListForm.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Log.h"
#include "platform/TaskScheduler.h"
#include "ui/NewTaskWizard.h"
#include "ui/TaskPropsDlg.h"
#include "ui/UiUtil.h"
#include "ui/logic/TaskLogic.h"

namespace qv {

namespace {
// Item data role under which column 0 of each row stores its task's index in Scheduler_ as a
// qulonglong. Refresh writes it and TaskOf reads it back.
constexpr int kIndexRole = Qt::UserRole + 1;
}

// A null scheduler argument is replaced by the one NewTaskScheduler returns.
TTaskListForm::TTaskListForm(QWidget* parent, std::unique_ptr<TTaskScheduler> scheduler)
    : QDialog(parent), Scheduler_(scheduler ? std::move(scheduler) : NewTaskScheduler()) {
  setObjectName("TaskListForm");
  setWindowTitle("Task Scheduler");
  resize(768, 516);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QToolBar(this);
  bar->setObjectName("tlbTasks");
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QStyle* st = style();
  // These object names matter: UpdateActions finds the actions again by exactly these strings
  // through findChild, and the toolbar buttons take their names from them.
  QAction* actNew = AddAction("actNewTask", "New Task", st->standardIcon(QStyle::SP_FileIcon));
  QAction* actRun = AddAction("actRun", "Run", st->standardIcon(QStyle::SP_MediaPlay));
  QAction* actDelete = AddAction("actDelete", "Delete", st->standardIcon(QStyle::SP_TrashIcon));
  QAction* actProps = AddAction("actProperties", "Properties", st->standardIcon(QStyle::SP_FileDialogDetailedView));
  QAction* actRefresh = AddAction("actRefresh", "Refresh", st->standardIcon(QStyle::SP_BrowserReload));
  for (QAction* a : {actNew, actRun, actDelete, actProps}) bar->addAction(a);
  bar->addSeparator();
  bar->addAction(actRefresh);
  for (QAction* a : bar->actions())
    if (QWidget* w = bar->widgetForAction(a)) {
      // The button's name is the action's name with "act" replaced by "btn", so "actRun" becomes
      // "btnRun" and "actNewTask" becomes "btnNewTask".
      w->setObjectName(QString(a->objectName()).replace("act", "btn"));
      w->setAccessibleName(a->text());
    }
  outer->addWidget(bar);

  lblBanner_ = new QLabel(this);
  lblBanner_->setObjectName("lblBanner");
  lblBanner_->setMargin(4);
  QFont bold = lblBanner_->font();
  bold.setBold(true);
  lblBanner_->setFont(bold);
  outer->addWidget(lblBanner_);

  lvTasks_ = new QTreeWidget(this);
  lvTasks_->setObjectName("lvTasks");
  lvTasks_->setAccessibleName("Scheduled tasks");
  lvTasks_->setRootIsDecorated(false);
  lvTasks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvTasks_->setContextMenuPolicy(Qt::CustomContextMenu);
  lvTasks_->setUniformRowHeights(true);
  QStringList headers;
  // Captions and widths come from TaskListColumns(). FillRow writes name, schedule, next run, last
  // run, status and creator into columns 0 to 5.
  for (const auto& c : TaskListColumns()) headers << c.Caption;
  lvTasks_->setHeaderLabels(headers);
  for (int i = 0; i < int(TaskListColumns().size()); ++i)
    lvTasks_->header()->resizeSection(i, TaskListColumns()[std::size_t(i)].Width);
  // The schedule takes what the other columns leave (its full text is the tooltip).
  lvTasks_->header()->setStretchLastSection(false);
  // Column 1 holds the schedule text.
  lvTasks_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  outer->addWidget(lvTasks_, 1);

  pmSelected_ = new QMenu(this);
  pmSelected_->setObjectName("pmSelected");
  // The menus share the toolbar's QAction objects, so the enabled states set by UpdateActions hold
  // in both places.
  pmSelected_->addActions({actRun, actDelete, actProps});
  pmNone_ = new QMenu(this);
  pmNone_->setObjectName("pmNone");
  pmNone_->addActions({actNew, actRefresh});

  connect(actNew, &QAction::triggered, this, [this] { Guarded([this] { NewTask(); }); });
  connect(actRun, &QAction::triggered, this, [this] { Guarded([this] { RunSelected(); }); });
  connect(actDelete, &QAction::triggered, this, [this] { Guarded([this] { DeleteSelected(); }); });
  connect(actProps, &QAction::triggered, this, [this] { Guarded([this] { ShowProperties(); }); });
  connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { Refresh(); }); });
  connect(lvTasks_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A double-click acts only if Properties is currently enabled. ShowProperties then does nothing
  // unless exactly one row is selected.
  connect(lvTasks_, &QTreeWidget::itemDoubleClicked, this, [this, actProps] {
    if (actProps->isEnabled()) actProps->trigger();
  });
  connect(lvTasks_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowContextMenu(at); });

  // Centres the already resized window on the free area of its screen.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  try {
    Refresh();
  } catch (const Exception& e) {
    // The window still opens: the user sees why the list is empty and can refresh.
    lblBanner_->setText(Q(TaskListBanner(Scheduler_->TargetComputer()) + " - " + e.Message()));
    // Refresh threw before it reached its own UpdateActions call, so the actions are set from the
    // empty selection here.
    UpdateActions();
  }
}

TTaskListForm::~TTaskListForm() = default;

QAction* TTaskListForm::AddAction(const char* name, const char* caption, const QIcon& icon) {
  // The dialog owns the action, and its tooltip repeats its caption.
  auto* a = new QAction(icon, caption, this);
  a->setObjectName(name);
  a->setToolTip(caption);
  return a;
}

void TTaskListForm::Refresh() {
  // The rows are cleared before the scheduler is read. If Scheduler_->Refresh throws, the list
  // stays empty, the banner names the computer, and the exception goes on to the caller.
  lvTasks_->clear();
  lblBanner_->setText(Q(TaskListBanner(Scheduler_->TargetComputer())));
  Scheduler_->Refresh();
  QFileIconProvider icons;
  for (std::size_t i = 0; i < Scheduler_->Count(); ++i) {
    TTaskItem& task = Scheduler_->Item(i);
    auto* row = new QTreeWidgetItem(lvTasks_);
    // The index is the task's position in this read. It is valid only until the scheduler's list
    // changes.
    row->setData(0, kIndexRole, qulonglong(i));
    const QString app = Q(task.Definition.ApplicationName());
    // Tasks without an application name get no icon.
    if (!app.isEmpty()) row->setIcon(0, icons.icon(QFileInfo(app)));
    FillRow(row, task);
  }
  // Run times and names wider than their column in this font get the room they need.
  for (int c : {0, 2, 3, 4}) {
    lvTasks_->resizeColumnToContents(c);
    // A preset width acts as a minimum after fitting to contents. Content needing 60 px in a 120
    // px column is widened back to 120; content needing 200 px keeps 200. Columns 1 and 5 are not
    // fitted here.
    const int width = TaskListColumns()[std::size_t(c)].Width;
    if (lvTasks_->header()->sectionSize(c) < width) lvTasks_->header()->resizeSection(c, width);
  }
  UpdateActions();
}

// Reads every shown value from the task again, so calling it after Run or a property edit brings
// the row up to date.
void TTaskListForm::FillRow(QTreeWidgetItem* row, TTaskItem& task) {
  row->setText(0, Q(task.Name()));
  row->setText(1, Q(task.TriggerText()));
  row->setText(2, Q(TaskRunTimeText(task.NextRunTime())));
  row->setText(3, Q(TaskRunTimeText(task.MostRecentRunTime())));
  row->setText(4, Q(TaskStatusText(task.Status())));
  row->setText(5, Q(task.Definition.Creator));
  // The tooltip repeats the schedule so the stretched column's full text can be read when it is
  // cut off.
  row->setToolTip(1, row->text(1));
}

TTaskItem* TTaskListForm::TaskOf(QTreeWidgetItem* row) const {
  const auto i = std::size_t(row->data(0, kIndexRole).toULongLong());
  // Returns nullptr when the stored index is at or past Count(). For example, a row holding index
  // 5 maps to nothing once the scheduler has 5 tasks.
  return i < Scheduler_->Count() ? &Scheduler_->Item(i) : nullptr;
}

std::vector<QTreeWidgetItem*> TTaskListForm::SelectedRows() const {
  // Collects the rows in display order from top to bottom. DeleteSelected walks this vector
  // backwards.
  std::vector<QTreeWidgetItem*> rows;
  for (int i = 0; i < lvTasks_->topLevelItemCount(); ++i)
    if (lvTasks_->topLevelItem(i)->isSelected()) rows.push_back(lvTasks_->topLevelItem(i));
  return rows;
}

void TTaskListForm::UpdateActions() {
  const int selected = int(SelectedRows().size());
  for (const char* name : {"actNewTask", "actRun", "actDelete", "actProperties", "actRefresh"})
    findChild<QAction*>(name)->setEnabled(TaskListActionEnabled(name, selected));
}

bool TTaskListForm::NewTask(const std::string& application) {
  // The wizard works on the same scheduler object and gets the application path, which may be
  // empty.
  TNewTaskWizard wizard(this, *Scheduler_, application);
  const bool made = wizard.exec() == QDialog::Accepted;
  // Also after Cancel: the wizard may have read the scheduler again.
  Refresh();
  // True only when the wizard ended with Accepted.
  return made;
}

void TTaskListForm::RunSelected() {
  for (QTreeWidgetItem* row : SelectedRows()) {
    TTaskItem* task = TaskOf(row);
    // Rows whose index no longer maps to a task are skipped.
    if (!task) continue;
    try {
      task->Run();
      TLog::Global().Info("Task started: " + task->Name());
    } catch (const Exception& e) {
      ShowInfo(this, Q(e.Message()));
      // The first failing Run shows its message and ends the loop. That row is not redrawn, and
      // the rows after it are not started.
      return;
    }
    // Redraws the row from the task so that status and run times show the result of the run.
    FillRow(row, *task);
  }
}

void TTaskListForm::DeleteSelected() {
  const auto rows = SelectedRows();
  if (rows.empty()) return;
  // A single confirmation covers all selected rows.
  QMessageBox box(QMessageBox::Warning, ProductWord, DeleteTasksQuestion, QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("msgDeleteTasks");
  if (box.exec() != QMessageBox::Yes) return;
  // From the last row to the first; a task that cannot be deleted keeps its row.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // The task is deleted by the name shown in column 0, not through the stored index.
    const std::string name = S((*it)->text(0));
    try {
      Scheduler_->DeleteTask(name);
      // The row is removed only after the scheduler deleted the task.
      delete *it;
      TLog::Global().Info("Task deleted: " + name);
    } catch (const std::exception& e) {
      TLog::Global().Error("TTaskListForm.DeleteSelected " + name + ": " + e.what());
    }
  }
  // The deleted rows were part of the selection, so the action states are worked out again.
  UpdateActions();
}

void TTaskListForm::ShowProperties() {
  const auto rows = SelectedRows();
  // Works only with exactly one selected row.
  if (rows.size() != 1) return;
  TTaskItem* task = TaskOf(rows.front());
  if (!task) return;
  std::unique_ptr<TPropsDlg> dialog;
  try {
    // The dialog's constructor activates the task and loads its definition, so it can throw when
    // the task can no longer be read.
    dialog = std::make_unique<TPropsDlg>(this, *task, *Scheduler_);
  } catch (const ETaskScheduler& e) {
    // Deleted or unreadable since the list was read: say so and show what is there now.
    ShowInfo(this, Q(e.Message()));
    Refresh();
    return;
  }
  // After OK only this row is redrawn from the edited task. After Cancel the whole list is read
  // again.
  if (dialog->exec() == QDialog::Accepted) FillRow(rows.front(), *task);
  else Refresh();
}

void TTaskListForm::ShowContextMenu(const QPoint& at) {
  QMenu* menu = SelectedRows().empty() ? pmNone_ : pmSelected_;
  // The requested point is in viewport coordinates, so it is mapped to global coordinates for the
  // popup.
  menu->popup(lvTasks_->viewport()->mapToGlobal(at));
}

void ShowTaskList(QWidget* parent) {
  // Uses the platform's scheduler. The dialog lives on the stack and is destroyed when exec
  // returns.
  TTaskListForm list(parent);
  list.exec();
}

}  // namespace qv
