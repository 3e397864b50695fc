#pragma once
// The "Task Scheduler" window: the scheduled tasks with their schedule, next
// and last run and status; new, run, delete, properties and refresh. It talks
// to the scheduler only through the platform's task interface.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QIcon;
class QPoint;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TTaskItem;
class TTaskScheduler;

class TTaskListForm : public QDialog {
 public:
  // Without a scheduler: the platform's own.
  explicit TTaskListForm(QWidget* parent, std::unique_ptr<TTaskScheduler> scheduler = nullptr);
  ~TTaskListForm() override;

  TTaskScheduler& Scheduler() const { return *Scheduler_; }
  void Refresh();
  // Runs the new-task wizard (for a file: that file is the application);
  // refreshes the list after a task was made. True when one was.
  bool NewTask(const std::string& application = "");
  void RunSelected();
  void DeleteSelected();
  void ShowProperties();

 private:
  QAction* AddAction(const char* name, const char* caption, const QIcon& icon);
  void FillRow(QTreeWidgetItem* row, TTaskItem& task);
  std::vector<QTreeWidgetItem*> SelectedRows() const;
  TTaskItem* TaskOf(QTreeWidgetItem* row) const;
  void UpdateActions();
  void ShowContextMenu(const QPoint& at);

  std::unique_ptr<TTaskScheduler> Scheduler_;
  QLabel* lblBanner_ = nullptr;
  QTreeWidget* lvTasks_ = nullptr;
  QMenu* pmSelected_ = nullptr;
  QMenu* pmNone_ = nullptr;
};

// The main window's "Scheduled Tasks": a new list, shown modally.
void ShowTaskList(QWidget* parent);

}  // namespace qv
