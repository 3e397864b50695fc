#pragma once
// The wizard's last page: it runs the configured session, shows the progress
// of the rows (and, for a session of many tables, of the tables) and the
// output lines, and offers Stop, Close, Save Session and View.
//
// The session runs on a worker thread; every change of the bars, labels and
// memo is queued to the window's thread, so the page stays responsive and
// "Stop" takes effect before the next row.
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "ui/WizardDlg.h"
#include "ui/logic/ProgressMonitor.h"
#include "ui/logic/SessionRunner.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qv {

class TConvertSession;
class TProgressConvertOutputer;
class TProgressBatchOutputer;

// A progress area of the page: a bar and three labels (status, percent,
// notice). The states arrive from the export's thread and are shown on the
// page's thread, in the order they were made.
class TGUIProgressMonitor : public TTextProgressMonitor {
 public:
  TGUIProgressMonitor(QWidget* page, QProgressBar* bar, QLabel* status, QLabel* percent, QLabel* notice);

 private:
  void Apply(const TProgressState& state);
  QProgressBar* Bar_;
  QLabel* Status_;
  QLabel* Percent_;
  QLabel* Notice_;
};

class TOutputDlg : public TConvertDlg {
 public:
  TOutputDlg();
  ~TOutputDlg() override;

  // Checks the source connection, then starts a run of a copy of the session
  // and returns; the page is running until the run ends (OnRunEnd then).
  // Nothing while running.
  void Run(TConvertSession& session);
  bool Running() const { return Runner_.Running() || Active_; }
  void BeforeConvert() override;
  void AfterConvert() override;
  // Called on the page's thread once a run has ended and the page is done.
  std::function<void()> OnRunEnd;

  // The output memo's lines.
  QStringList OutputLines() const;
  // The workbook View opens (the last one written by a set).
  const std::string& ViewFile() const { return ViewFile_; }

 protected:
  explicit TOutputDlg(bool batch);
  // A close during a run stops it and waits for the current row first.
  bool CanClose() override;

 private:
  void Build(bool batch);
  QLabel* AddLabel(const char* name, const QString& accessible, bool wrap);
  void AddProgressRow(QProgressBar*& bar, const char* barName, const QString& accessible, QLabel*& percent,
                      const char* percentName);
  void StopClick();
  void ViewClick();
  void RunEnded();
  // Posted to the page's thread, behind everything the run posted before.
  void Post(std::function<void()> f);
  bool CheckConnection();
  static std::unique_ptr<TConvertSession> CopyOf(TConvertSession& session);

  QLabel* lblNotify_ = nullptr;
  QProgressBar* pbConvert_ = nullptr;
  QLabel* lblPercent_ = nullptr;
  QLabel* lblMessage_ = nullptr;
  QProgressBar* pbBatch_ = nullptr;
  QLabel* lblBatchPercent_ = nullptr;
  QLabel* lblBatchMessage_ = nullptr;
  QLabel* lblBatchNotify_ = nullptr;
  QPlainTextEdit* memOutput_ = nullptr;
  QPushButton* btnStop_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPushButton* btnSaveSession_ = nullptr;
  QPushButton* btnView_ = nullptr;

  std::unique_ptr<TGUIProgressMonitor> ItemMonitor_;
  std::unique_ptr<TGUIProgressMonitor> BatchMonitor_;
  std::unique_ptr<TProgressConvertOutputer> Outputer_;
  std::unique_ptr<TProgressBatchOutputer> BatchOutputer_;
  std::unique_ptr<TObject> Executor_;
  // What the worker runs: a copy of the page's session (see Run).
  std::unique_ptr<TConvertSession> RunSession_;
  std::string ViewFile_;
  // From Run until the end has been handled on the page's thread.
  bool Active_ = false;
  // Last: joined before anything the worker uses goes away.
  TSessionRunner Runner_;
};

// The page of the exports of many tables: a second progress area over the tables.
class TOutputAllDlg : public TOutputDlg {
 public:
  TOutputAllDlg() : TOutputDlg(true) {}
};

}  // namespace qv
