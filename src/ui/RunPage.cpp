#include "ui/RunPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/TempFile.h"
#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/SessionObjectFactory.h"
#include "ui/Shell.h"
#include "ui/UiUtil.h"
#include "ui/logic/ProgressOutputers.h"

namespace qv {

namespace {

// The memo keeps this many lines; a run with very many bad rows drops the oldest.
constexpr int kMemoLines = 100000;
// The rows' area is redrawn at most this often.
constexpr double kRowsRefreshMs = 50;

}  // namespace

// ---- progress area ----

TGUIProgressMonitor::TGUIProgressMonitor(QWidget* page, QProgressBar* bar, QLabel* status, QLabel* percent,
                                         QLabel* notice)
    : Bar_(bar), Status_(status), Percent_(percent), Notice_(notice) {
  Show = [this, page](const TProgressState& state) {
    QMetaObject::invokeMethod(page, [this, state] { Apply(state); }, Qt::QueuedConnection);
  };
}

void TGUIProgressMonitor::Apply(const TProgressState& state) {
  // A bar counts in int: a larger total is drawn at a coarser scale.
  std::int64_t position = state.Position, maximum = std::max<std::int64_t>(state.Maximum, state.Position);
  while (maximum > INT_MAX) {
    position /= 2;
    maximum /= 2;
  }
  Bar_->setRange(0, int(std::max<std::int64_t>(maximum, 1)));
  Bar_->setValue(int(position));
  Percent_->setText(Q(state.Percent));
  // A narrow page wraps the line between its parts, never inside "Remaining: 00:00:04".
  Status_->setText(Q(state.Status).replace(": ", QString(":") + QChar(0x00A0)));
  Notice_->setText(Q(state.Notice));
  Notice_->setVisible(!state.Notice.empty());
}

// ---- page ----

TOutputDlg::TOutputDlg() : TOutputDlg(false) {}

TOutputDlg::TOutputDlg(bool batch) { Build(batch); }

TOutputDlg::~TOutputDlg() {
  // The worker posts to this page and uses the outputers: it ends first.
  Runner_.Stop();
  Runner_.Wait();
}

QLabel* TOutputDlg::AddLabel(const char* name, const QString& accessible, bool wrap) {
  auto* label = new QLabel(this);
  label->setObjectName(name);
  label->setAccessibleName(accessible);
  label->setWordWrap(wrap);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Body()->addWidget(label);
  return label;
}

void TOutputDlg::AddProgressRow(QProgressBar*& bar, const char* barName, const QString& accessible,
                                QLabel*& percent, const char* percentName) {
  auto* row = new QHBoxLayout;
  bar = new QProgressBar(this);
  bar->setObjectName(barName);
  bar->setAccessibleName(accessible);
  bar->setTextVisible(false);
  bar->setRange(0, 1);
  bar->setValue(0);
  row->addWidget(bar, 1);
  percent = new QLabel(this);
  percent->setObjectName(percentName);
  percent->setAccessibleName(accessible + " percent");
  // Wide enough for "100 %", so the bar does not jump as the digits grow.
  percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance("100 %") + 6);
  percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(percent);
  Body()->addLayout(row);
}

void TOutputDlg::Build(bool batch) {
  NextButton()->hide();
  findChild<QPushButton*>("btnCancel")->hide();
  QPalette blue = palette();
  blue.setColor(QPalette::WindowText, QColor(0, 64, 192));

  lblNotify_ = AddLabel("lblNotify", "Notice", true);
  lblNotify_->setPalette(blue);
  lblNotify_->hide();
  AddProgressRow(pbConvert_, "pbConvert", "Rows progress", lblPercent_, "lblPercent");
  lblMessage_ = AddLabel("lblMessage", "Rows status", true);
  if (batch) {
    Body()->addSpacing(6);
    AddProgressRow(pbBatch_, "pbBatch", "Tables progress", lblBatchPercent_, "lblBatchPercent");
    lblBatchMessage_ = AddLabel("lblBatchMessage", "Tables status", true);
    lblBatchNotify_ = AddLabel("lblBatchNotify", "Tables notice", true);
    lblBatchNotify_->setPalette(blue);
    lblBatchNotify_->hide();
  }
  auto* caption = AddLabel("lblOutput", "Output", false);
  caption->setText("Output");
  memOutput_ = new QPlainTextEdit(this);
  memOutput_->setObjectName("memOutput");
  memOutput_->setAccessibleName("Output");
  memOutput_->setReadOnly(true);
  memOutput_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Paths in the lines are long: wrapped, they are read without scrolling.
  memOutput_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memOutput_->setMaximumBlockCount(kMemoLines);
  caption->setBuddy(memOutput_);
  Body()->addWidget(memOutput_, 1);

  btnStop_ = AddButton("btnStop", "Stop");
  btnClose_ = AddButton("btnClose", "Close");
  btnClose_->setToolTip("Close wizard and see import results");
  btnSaveSession_ = AddButton("btnSaveSession", "Save Session");
  btnView_ = AddButton("btnView", "View");
  btnStop_->setEnabled(false);
  btnView_->setEnabled(false);
  // The base page made Back before this page's controls: the order on screen.
  setTabOrder(memOutput_, BackButton());
  setTabOrder(BackButton(), btnStop_);
  setTabOrder(btnStop_, btnClose_);
  setTabOrder(btnClose_, btnSaveSession_);
  setTabOrder(btnSaveSession_, btnView_);
  connect(btnStop_, &QPushButton::clicked, this, [this] { Guarded([this] { StopClick(); }); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
  connect(btnSaveSession_, &QPushButton::clicked, this,
          [this] { Guarded([this] { if (OnSaveSession) OnSaveSession(); }); });
  connect(btnView_, &QPushButton::clicked, this, [this] { Guarded([this] { ViewClick(); }); });

  ItemMonitor_ = std::make_unique<TGUIProgressMonitor>(this, pbConvert_, lblMessage_, lblPercent_, lblNotify_);
  ItemMonitor_->RefreshMs = kRowsRefreshMs;
  Outputer_ = std::make_unique<TProgressConvertOutputer>();
  Outputer_->Monitor = ItemMonitor_.get();
  Outputer_->Memo = [this](const std::string& line) {
    Post([this, text = Q(line)] { memOutput_->appendPlainText(text); });
  };
  if (batch) {
    BatchMonitor_ =
        std::make_unique<TGUIProgressMonitor>(this, pbBatch_, lblBatchMessage_, lblBatchPercent_, lblBatchNotify_);
    BatchOutputer_ = std::make_unique<TProgressBatchOutputer>();
    BatchOutputer_->Monitor = BatchMonitor_.get();
  }
}

void TOutputDlg::Post(std::function<void()> f) {
  QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

QStringList TOutputDlg::OutputLines() const {
  QStringList lines;
  for (QTextBlock b = memOutput_->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();
  return lines;
}

void TOutputDlg::BeforeConvert() {
  BackButton()->setEnabled(false);
  btnClose_->setEnabled(false);
  btnSaveSession_->setEnabled(false);
  btnView_->setEnabled(false);
  btnStop_->setEnabled(true);
  btnStop_->setFocus();
}

void TOutputDlg::AfterConvert() {
  BackButton()->setEnabled(true);
  btnClose_->setEnabled(true);
  btnSaveSession_->setEnabled(true);
  btnView_->setEnabled(!ViewFile_.empty());
  btnStop_->setEnabled(false);
  btnClose_->setFocus();
}

bool TOutputDlg::CheckConnection() {
  TDBObjectFactory* db = GSourceDBFactory.Get();
  if (!db) return true;
  TDBLogon& logon = db->DBLogon();
  std::string error;
  auto keep = logon.OnMessage;
  logon.OnMessage = [&error](const std::string& text) { error = text; };
  bool ok = false;
  try {
    ok = logon.EnsureConnected();
  } catch (const std::exception& e) {
    error = e.what();
  }
  logon.OnMessage = keep;
  if (!ok) ShowInfo(this, Q(error.empty() ? "Can not connect to the source database." : error));
  return ok;
}

std::unique_ptr<TConvertSession> TOutputDlg::CopyOf(TConvertSession& session) {
  // A run fills in what a session leaves open (the columns of "all columns",
  // the names of each table of a set). It works on a copy read back from the
  // session's text, so the session on the pages, and the file saved from it,
  // stay as the person set them, and the run is the one a batch file makes of
  // that file.
  TTempFile text(AppDataFolder(ProductWord) + "running." + session.DefaultExt);
  session.SaveModels(text.Name());
  auto copy = TRttiUtil::CheckedCast<TConvertSession>(session.Clone(), "TTaskSession");
  copy->LoadFromFile(text.Name());
  return copy;
}

void TOutputDlg::Run(TConvertSession& session) {
  if (Running()) return;
  Runner_.Wait();
  if (!CheckConnection()) {
    AfterConvert();
    return;
  }
  RunSession_ = CopyOf(session);
  Active_ = true;
  BeforeConvert();
  memOutput_->clear();
  ViewFile_.clear();

  std::unique_ptr<TObject> executorObj;
  if (GSessionObjectFactory.Get()) executorObj = GSessionObjectFactory->NewExecutor();
  if (!dynamic_cast<TConvertSessionExecutor*>(executorObj.get()))
    executorObj = std::make_unique<TConvertSessionExecutor>();
  Executor_ = std::move(executorObj);
  auto& executor = dynamic_cast<TConvertSessionExecutor&>(*Executor_);
  // The report dialog belongs to this thread: shown when the run has ended.
  executor.ReportErrorsAtEnd = false;
  executor.SetSession(RunSession_.get());
  executor.SetOutputer(Outputer_.get());
  executor.SetBatchOutputer(BatchOutputer_.get());
  executor.SetCommandLine(false);
  if (BatchMonitor_ && session.ConvertType)
    BatchMonitor_->UnitWord = TConvertTypeOptions::PluralWord(
        session.ConvertType->SourceType.empty() ? TConvertTypeOptions::SourceHalf(session.ConvertType->ConvertType)
                                                : session.ConvertType->SourceType);

  Outputer_->LogFile = session.Misc ? session.Misc->LogFile : std::string();
  Outputer_->Reset();
  if (BatchOutputer_) BatchOutputer_->Reset();
  Outputer_->WriteLine("Converting...");
  TLog::Global().Debug("TOutputDlg.Run start");
  Runner_.Start(executor, [this](bool) { Post([this] { Guarded([this] { RunEnded(); }); }); });
}

void TOutputDlg::RunEnded() {
  Runner_.Wait();
  Active_ = false;
  // The destination's file as the last item left it: the workbook of a set's last table.
  if (TConvertSession* ran = RunSession_.get()) {
    TDestOptions* dest = ran->Item && ran->Item->DestOptions ? ran->Item->DestOptions
                         : ran->DestSet                      ? ran->DestSet->DestOptions.get()
                                                             : nullptr;
    if (auto* file = dynamic_cast<TFileDestOptions*>(dest)) ViewFile_ = file->DestFile->DestFile;
  }
  AfterConvert();
  TLog::Global().Debug("TOutputDlg.Run end");
  if (OnRunEnd) OnRunEnd();
  TExceptionStat::ShowIfErrors("Convert Has Exception.");
}

void TOutputDlg::StopClick() {
  if (!Runner_.Running()) return;
  // The executor writes "Stopped" to the output; the rows end before the next one.
  Runner_.Stop();
  btnStop_->setEnabled(false);
  btnClose_->setEnabled(true);
  if (OnStop) OnStop();
}

void TOutputDlg::ViewClick() {
  if (OnView) OnView();
  else if (!ViewFile_.empty()) OpenFile(ViewFile_, this);
}

bool TOutputDlg::CanClose() {
  if (Runner_.Running()) {
    Runner_.Stop();
    Runner_.Wait();
  }
  return TConvertDlg::CanClose();
}

}  // namespace qv
