/*
 * Drives the SQL window: a QScintilla editor, a stacked area that shows either the info memo or
 * the result grid with its navigator, and a status label. Running takes the selection or the whole
 * text, substitutes defined values and prompted macros, and hands a request to a TSqlRunner. The
 * runner's events come back queued on this window, each tagged with its run's serial, and only
 * those matching Serial_ are acted on. Opened installs a fresh result model, RowsArrived appends
 * batches as the grid asks, and Finished fills the memo and status. Cell edits wait in the model
 * until Post runs update statements by rowid.
 */
#include "ui/SqlForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdlib>

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Exception.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"
#include "ui/UiUtil.h"

namespace qv {

namespace {

// kBatch is the usual step. Quick repeated asks double it, up to kMaxBatch.
constexpr int kBatch = 200;      // rows read per scroll step
constexpr int kMaxBatch = 20000;  // ... when the grid is dragged to its end
constexpr int kFirstRows = 100;  // rows shown with the opening

// Memo, wide memo and byte columns open in the text viewer when clicked.
bool ShowsInViewer(TFieldType type) {
  return type == TFieldType::ftMemo || type == TFieldType::ftWideMemo || type == TFieldType::ftVarBytes ||
         type == TFieldType::ftBytes;
}

// A cell's new text as a SQL literal of its column's kind: numbers stay
// numbers, an empty non-text cell is NULL, anything else a quoted string.
std::string CellLiteral(const TDAFieldDef& field, const std::string& text) {
  // Text and memo columns always become quoted strings, even when empty.
  if (IsStringFieldType(field.DataType) || field.DataType == TFieldType::ftMemo ||
      field.DataType == TFieldType::ftWideMemo)
    return SqlQuoted(text);
  // An empty cell of any other kind becomes NULL.
  if (text.empty()) return "NULL";
  // Booleans accept several spellings in any case, so "t" or "Y" gives 1. A value that is in
  // neither list goes on to the checks below.
  if (field.DataType == TFieldType::ftBoolean) {
    const std::string t = UpperCase(text);
    if (t == "TRUE" || t == "T" || t == "Y" || t == "1") return "1";
    if (t == "FALSE" || t == "F" || t == "N" || t == "0") return "0";
  }
  // The regional decimal separator becomes a dot, and the text stays bare only if strtod consumes
  // all of it. With a comma separator, "3,5" gives 3.5, while "3,5 kg" stops at the space and is
  // quoted as typed.
  if (IsNumericFieldType(field.DataType)) {
    std::string n = text;
    const char sep = RegionalSettings().DecimalSeparator;
    for (char& c : n)
      if (c == sep) c = '.';
    char* end = nullptr;
    std::strtod(n.c_str(), &end);
    if (end && *end == '\0') return n;
  }
  return SqlQuoted(text);
}

}  // namespace

// --- TSqlForm --------------------------------------------------------------

TSqlForm::TSqlForm(TDBObjectFactory* factory, QWidget* parent) : QWidget(parent), Factory_(factory) {
  setObjectName("SqlForm");
  setWindowTitle("Query");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  edtSql_ = new QsciScintilla(this);
  edtSql_->setObjectName("edtSql");
  edtSql_->setAccessibleName("SQL");
  auto* lexer = new QsciLexerSQL(edtSql_);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(13);
  lexer->setDefaultFont(mono);
  lexer->setFont(mono);
  edtSql_->setLexer(lexer);
  edtSql_->setUtf8(true);
  // The horizontal scroll bar only when a line is wider than the editor.
  edtSql_->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
  edtSql_->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, true);
  edtSql_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edtSql_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(edtSql_);
    menu.setObjectName("pmSql");
    menu.addAction("Cut", edtSql_, &QsciScintilla::cut)->setEnabled(edtSql_->hasSelectedText());
    menu.addAction("Copy", edtSql_, &QsciScintilla::copy)->setEnabled(edtSql_->hasSelectedText());
    menu.addAction("Paste", edtSql_, &QsciScintilla::paste);
    menu.addAction("Undo", edtSql_, &QsciScintilla::undo)->setEnabled(edtSql_->isUndoAvailable());
    menu.addAction("Select All", edtSql_, [this] { edtSql_->selectAll(); });
    menu.exec(edtSql_->mapToGlobal(at));
  });

  memInfo_ = new QPlainTextEdit(this);
  memInfo_->setObjectName("memInfo");
  memInfo_->setAccessibleName("Messages");
  memInfo_->setReadOnly(true);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* gridPage = new QWidget(this);
  auto* gridLayout = new QVBoxLayout(gridPage);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  // The grid must exist before BuildActions, which hangs the grid popup on it.
  SqlGrid_ = new TPanDBGrid(gridPage);
  connect(SqlGrid_, &QTableView::clicked, this, [this](const QModelIndex& index) { CellClicked(index); });
  TextViewer_ = new TTextViewerForm(this);

  // BuildActions creates the "tlbSql" toolbar that is fetched by name below. BuildNavigator builds
  // the bar that sits above the grid.
  BuildActions();
  gridLayout->addWidget(BuildNavigator());
  gridLayout->addWidget(SqlGrid_, 1);

  // Page 0 is the memo and page 1 the grid page, which is the index ShowMemo picks.
  Place_ = new QStackedWidget(this);
  Place_->addWidget(memInfo_);
  Place_->addWidget(gridPage);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("splSql");
  splitter->addWidget(edtSql_);
  splitter->addWidget(Place_);
  // When the splitter grows, the editor gets two fifths of the extra height and the output three
  // fifths.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  layout->addWidget(findChild<QToolBar*>("tlbSql"));
  layout->addWidget(splitter, 1);

  SqlStatusBar_ = new QStatusBar(this);
  SqlStatusBar_->setObjectName("SqlStatusBar");
  SqlStatusBar_->setSizeGripEnabled(false);
  lblStatus_ = new QLabel(SqlStatusBar_);
  lblStatus_->setObjectName("pnlStatus");
  lblStatus_->setAccessibleName("Status");
  lblStatus_->setMinimumWidth(50);
  SqlStatusBar_->addWidget(lblStatus_, 1);
  layout->addWidget(SqlStatusBar_);

  // Each handler checks the run serial, here or in the member it calls, so events from a
  // superseded run are dropped.
  TSqlRunner::TEvents events;
  events.Opened = [this](int serial, const std::vector<TDAFieldDef>& fields) { Opened(serial, fields); };
  events.Rows = [this](int serial, std::vector<TSqlRow> rows, bool atEnd, const std::string& error) {
    RowsArrived(serial, std::move(rows), atEnd, error);
  };
  // Progress replaces the memo with a running count of affected rows.
  events.Progress = [this](int serial, std::int64_t total) {
    if (serial != Serial_) return;
    memInfo_->setPlainText(Q("Executing... " + std::to_string(total) + " Affected"));
  };
  events.Finished = [this](int serial, const TSqlOutcome& outcome) { Finished(serial, outcome); };
  // Delivered through this window's event queue; the runner goes first when
  // the window goes, so nothing is posted after.
  Runner_ = std::make_unique<TSqlRunner>(
      &Factory_->Connection(),
      [this](std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); },
      std::move(events), RegionalSettings());
  // This runs only after the actions exist, because SetRunning looks them up by name. The window
  // starts idle with the memo showing.
  SetRunning(false);
  ShowMemo(true);
}

TSqlForm::~TSqlForm() {
  // The worker stops before anything it posts to can go.
  Runner_.reset();
}

// Looks the action up by object name and yields null if no child has that name, so callers rely on
// BuildActions having run.
QAction* TSqlForm::Action(const char* name) const { return findChild<QAction*>(name); }

void TSqlForm::BuildActions() {
  auto* bar = new QToolBar(this);
  bar->setObjectName("tlbSql");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(16, 16));
  // Each action is also added to the form itself. Its shortcut fires only while focus is inside
  // this form.
  const auto add = [this, bar](const char* name, const char* caption, const char* hint, QStyle::StandardPixmap icon) {
    auto* a = new QAction(style()->standardIcon(icon), caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    bar->addAction(a);
    return a;
  };
  // Every handler wired this way runs through Guarded.
  const auto guard = [this](QAction* a, auto fn) { connect(a, &QAction::triggered, this, [fn] { Guarded(fn); }); };
  QAction* open = add("actOpenSql", "Open Sql File", "Open Sql File", QStyle::SP_DialogOpenButton);
  guard(open, [this] { OpenSqlFile(); });
  pmRecent_ = new QMenu(this);
  pmRecent_->setObjectName("pmRecent");
  connect(pmRecent_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
  // The open button becomes a split button whose popup lists recent files, rebuilt each time it is
  // about to show.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(open))) {
    b->setMenu(pmRecent_);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  guard(add("actSaveSql", "Save Sql", "Save Sql", QStyle::SP_DialogSaveButton), [this] { SaveSql(); });
  guard(add("actClear", "Clear", "Clear Text", QStyle::SP_DialogResetButton), [this] { edtSql_->clear(); });
  QAction* run = add("actRunSql", "Run", "Execute", QStyle::SP_MediaPlay);
  // Both F8 and F5 run the SQL.
  run->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  guard(run, [this] { actRunSqlExecute(); });
  QAction* stop = add("actStopExecute", "Stop Execute", "Stop Execute", QStyle::SP_MediaStop);
  // Stop is wired directly, not through Guarded, and does nothing when no run is on.
  connect(stop, &QAction::triggered, this, [this] {
    if (Running_) Runner_->Interrupt();
  });
  QAction* wrap = add("actWordWrap", "Word Wrap", "Word Wrap", QStyle::SP_ArrowDown);
  wrap->setCheckable(true);
  connect(wrap, &QAction::toggled, this,
          [this](bool on) { edtSql_->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone); });

  // The grid's own actions, in its popup.
  auto* grid = new QMenu(this);
  grid->setObjectName("pmGrid");
  auto* font = new QAction("Font", this);
  font->setObjectName("actFont");
  guard(font, [this] { ChooseFont(); });
  auto* copy = new QAction("Copy", this);
  copy->setObjectName("actCopyGrid");
  copy->setToolTip("Copy From Grid");
  guard(copy, [this] { CopyGrid(); });
  auto* paste = new QAction("Paste", this);
  paste->setObjectName("actPasteGrid");
  paste->setToolTip("Paste To Grid");
  guard(paste, [this] { PasteGrid(); });
  grid->addAction(font);
  grid->addAction(copy);
  grid->addAction(paste);
  SqlGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The popup is placed relative to the viewport, because an item view reports context-menu
  // positions in viewport coordinates.
  connect(SqlGrid_, &QWidget::customContextMenuRequested, this,
          [this, grid](const QPoint& at) { grid->exec(SqlGrid_->viewport()->mapToGlobal(at)); });
}

QToolBar* TSqlForm::BuildNavigator() {
  dbnvgr1_ = new QToolBar(this);
  dbnvgr1_->setObjectName("dbnvgr1");
  dbnvgr1_->setAccessibleName("Navigator");
  dbnvgr1_->setIconSize(QSize(16, 16));
  dbnvgr1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const auto add = [this](const char* name, const char* caption, QStyle::StandardPixmap icon, auto fn) {
    auto* a = dbnvgr1_->addAction(style()->standardIcon(icon), caption);
    a->setObjectName(name);
    a->setToolTip(caption);
    connect(a, &QAction::triggered, this, [fn] { Guarded(fn); });
  };
  // Clamps to the loaded rows: with 120 loaded, moveTo(500) lands on row 119. It keeps the current
  // column, or uses column 0 when nothing is current (column -1).
  const auto moveTo = [this](int row) {
    if (!Model_ || Model_->rowCount() == 0) return;
    row = std::max(0, std::min(row, Model_->rowCount() - 1));
    SqlGrid_->setCurrentIndex(Model_->index(row, std::max(0, SqlGrid_->currentIndex().column())));
  };
  add("actFirst", "First", QStyle::SP_MediaSkipBackward, [moveTo] { moveTo(0); });
  // Reads every remaining row first, so Last reaches the true last row rather than the last one
  // loaded.
  add("actLast", "Last", QStyle::SP_MediaSkipForward, [this, moveTo] {
    FetchAll();
    if (Model_) moveTo(Model_->rowCount() - 1);
  });
  add("actPost", "Post", QStyle::SP_DialogApplyButton, [this] { PostEdits(); });
  add("actCancel", "Cancel", QStyle::SP_DialogCancelButton, [this] { CancelEdits(); });
  // Refresh runs the editor text again as a new run.
  add("actRefresh", "Refresh", QStyle::SP_BrowserReload, [this] { actRunSqlExecute(); });
  return dbnvgr1_;
}

void TSqlForm::SetText(const QString& text) { edtSql_->setText(text); }

QString TSqlForm::Text() const { return edtSql_->text(); }

// Throws when the file can't be opened. Otherwise the bytes are decoded as UTF-8 and replace the
// editor text.
void TSqlForm::LoadFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw Exception("Cannot open file \"" + S(fileName) + "\". " + S(file.errorString()));
  edtSql_->setText(QString::fromUtf8(file.readAll()));
}

// While running, Run and the navigator are disabled, Stop is enabled and the editor shows a busy
// cursor.
void TSqlForm::SetRunning(bool running) {
  Running_ = running;
  Action("actStopExecute")->setEnabled(running);
  Action("actRunSql")->setEnabled(!running);
  if (dbnvgr1_) dbnvgr1_->setEnabled(!running);
  edtSql_->viewport()->setCursor(running ? Qt::BusyCursor : Qt::IBeamCursor);
}

void TSqlForm::ShowMemo(bool memo) { Place_->setCurrentIndex(memo ? 0 : 1); }

void TSqlForm::AppendInfo(const QString& text) { memInfo_->appendPlainText(text); }

void TSqlForm::SetInfoRed(bool red) {
  QPalette p = memInfo_->palette();
  p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
  memInfo_->setPalette(p);
}

// Ignored while a run is on. A non-empty selection runs instead of the whole text.
void TSqlForm::actRunSqlExecute() {
  if (Running_) return;
  QString selected = edtSql_->selectedText();
  std::string text = S(selected.isEmpty() ? edtSql_->text() : selected);
  TLog::Global().Debug("TSqlForm.actRunSqlExecute " + text);
  lblStatus_->clear();
  SetInfoRed(false);
  memInfo_->setPlainText("Executing...");
  ShowMemo(true);

  // Defined values are replaced first. Then each macro still in the text is asked for once, and a
  // cancelled prompt gives it an empty value.
  TDefinedValuesParser defines;
  defines.Collect(text);
  text = defines.Substitute(text);
  std::map<std::string, std::string> macros;
  for (const auto& name : FindMacros(text)) {
    QInputDialog box(this);
    box.setObjectName("dlgSetValue");
    box.setWindowTitle("Set Value");
    box.setLabelText(Q("Enter value for \"" + name + "\""));
    box.setInputMode(QInputDialog::TextInput);
    macros[name] = box.exec() == QDialog::Accepted ? S(box.textValue()) : std::string();
  }
  text = ReplaceMacros(text, macros);

  TSqlRequest request;
  request.AsQuery = RunsAsQuery(text);
  request.FirstRows = kFirstRows;
  // Records are counted only for queries that every one of the three checks allows.
  request.CountRecords =
      request.AsQuery && MayCountRecords(text) && Factory_->Dictionary().CanCountRecords(text);
  request.Text = text;
  EditTable_.clear();
  // Takes the text after the last whitespace and strips trailing semicolons: "select * from
  // Orders;" runs as "select rowid, * from Orders". With no whitespace at all, find_last_of gives
  // npos, which plus one wraps to 0, so the whole text is taken.
  if (request.AsQuery && !EditableTable(text).empty()) {
    // An editable result carries each row's id (hidden) to write edits back
    // by; the table keeps the name as the text wrote it.
    std::string t = Trim(text);
    EditTable_ = t.substr(t.find_last_of(" \t\r\n") + 1);
    while (!EditTable_.empty() && EditTable_.back() == ';') EditTable_.pop_back();
    request.Text = "select rowid, * from " + EditTable_;
  }
  SetRunning(true);
  // From here on, Serial_ names this run, and events of earlier runs no longer pass the checks.
  Serial_ = Runner_->Run(request);
}

void TSqlForm::Opened(int serial, const std::vector<TDAFieldDef>& fields) {
  if (serial != Serial_) return;
  TSqlResultModel* old = Model_;
  Model_ = new TSqlResultModel(fields, !EditTable_.empty(), this);
  FetchBatch_ = kBatch;
  // The model asks whenever the grid wants more rows.
  connect(Model_, &TSqlResultModel::FetchRequested, this, [this] {
    // A grid dragged to its end asks again as soon as rows arrive: each ask
    // then reads twice as many, so reaching the end takes few round trips.
    const bool hurried = SinceRows_.isValid() && SinceRows_.elapsed() < 150;
    // Asks made close together step through 200, 400, 800 and so on up to 20000. A pause of 150 ms
    // or more drops the size back to 200.
    FetchBatch_ = hurried ? std::min(FetchBatch_ * 2, kMaxBatch) : kBatch;
    Runner_->Fetch(FetchBatch_);
  });
  QItemSelectionModel* oldSelection = SqlGrid_->selectionModel();
  // The view is switched before the old model is deleted, so it never points at a freed model.
  SqlGrid_->setModel(Model_);
  // The view made a new selection model and leaves the old one to us.
  delete oldSelection;
  delete old;
  ShowMemo(false);
}

void TSqlForm::RowsArrived(int serial, std::vector<TSqlRow> rows, bool atEnd, const std::string& error) {
  if (serial != Serial_ || !Model_) return;
  // Column widths are narrowed once, from the first batch.
  const bool first = Model_->rowCount() == 0;
  Model_->AppendRows(std::move(rows), atEnd);
  // Restarts the clock the hurried-fetch check reads.
  SinceRows_.start();
  if (first) SqlGrid_->NarrowWideColumns();
  // An error during reading switches to the red memo, hiding the grid.
  if (!error.empty()) {
    AppendInfo(Q(error));
    SetInfoRed(true);
    ShowMemo(true);
  }
}

void TSqlForm::Finished(int serial, const TSqlOutcome& outcome) {
  if (serial != Serial_) return;
  SetRunning(false);
  // "Executing..." goes; what the run left stays.
  QTextCursor cursor(memInfo_->document()->firstBlock());
  cursor.select(QTextCursor::BlockUnderCursor);
  cursor.removeSelectedText();
  // deleteChar also removes the line break left by the emptied first block.
  cursor.deleteChar();
  if (!outcome.Error.empty()) {
    AppendInfo(Q(outcome.Error));
    // A failed script gets a blank line after its error and then a reopened connection.
    if (outcome.ScriptFailed) AppendInfo("");
    SetInfoRed(true);
    if (outcome.ScriptFailed) ReopenConnection();
  }
  if (outcome.HasResult && Model_) {
    // An interrupted read marks the model as at its end, so the grid stops asking for rows.
    if (outcome.Interrupted) Model_->AppendRows({}, true);
    ShowMemo(false);
    SqlGrid_->NarrowWideColumns();
    // A negative Count means the records were not counted, and the status text is told so.
    lblStatus_->setText(Q(ResultStatusText(outcome.Count >= 0, outcome.Count, outcome.Milliseconds)));
  } else {
    ShowMemo(true);
    // With no result set, the memo shows the affected count and the elapsed seconds.
    AppendInfo(Q(std::to_string(outcome.Affected) + " Affected"));
    AppendInfo(Q(SecondsText(outcome.Milliseconds) + " seconds. "));
  }
}

// The signal goes out first so listeners let go of their open results. Then the runner drops its
// query and the connection reconnects. A failure is written to the memo instead of leaving the
// method.
void TSqlForm::ReopenConnection() {
  TLog::Global().Debug("TSqlForm.ReopenConnection");
  emit ConnectionReopening();
  Runner_->CloseQuery();
  try {
    TDAConnection& connection = Factory_->Connection();
    connection.Disconnect();
    connection.Connect();
  } catch (const std::exception& e) {
    AppendInfo(Q(e.what()));
  }
}

// After the runner lets go, the model is marked as at its end, so the grid asks for no more rows.
void TSqlForm::CloseQuery() {
  Runner_->CloseQuery();
  if (Model_) Model_->AppendRows({}, true);
}

void TSqlForm::FetchAll() {
  // Rows come through this window's queue; user input waits meanwhile.
  while (Model_ && !Model_->AtEnd()) {
    // Asks only when the model can fetch, then blocks until events arrive, such as the next batch.
    // The loop also ends if the model is gone.
    if (Model_->canFetchMore(QModelIndex())) Model_->fetchMore(QModelIndex());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  }
}

// Clicks on columns that aren't viewer columns do nothing.
void TSqlForm::CellClicked(const QModelIndex& index) {
  if (!Model_ || !index.isValid()) return;
  if (!ShowsInViewer(Model_->Field(index.column()).DataType)) return;
  TextViewer_->ShowText(Q(Model_->Text(index.row(), index.column())));
}

void TSqlForm::CopyGrid() {
  // While a run is on, the grid's rows are about to be replaced.
  if (Running_ || !Model_ || Model_->rowCount() == 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TDBGridSelectOptions options = SqlGrid_->SelectOptions();
  // Copying a column or the whole grid needs every row, so all are read first. A Row copy uses the
  // current row.
  if (options.Mode == TGridSelectMode::Column || options.Mode == TGridSelectMode::All) FetchAll();
  if (options.Mode == TGridSelectMode::Row && SqlGrid_->currentIndex().isValid())
    options.Row = SqlGrid_->currentIndex().row();
  const std::string text = GridCopyText(options, Model_->Labels(), Model_->rowCount(),
                                        [this](int row, int column) { return Model_->Text(row, column); });
  QApplication::restoreOverrideCursor();
  QApplication::clipboard()->setText(Q(text));
}

void TSqlForm::PasteGrid() {
  const QModelIndex at = SqlGrid_->currentIndex();
  if (!Model_ || !at.isValid()) return;
  // The whole clipboard text goes into the current cell as an edit, which waits for Post.
  Model_->setData(at, QApplication::clipboard()->text(), Qt::EditRole);
}

void TSqlForm::ChooseFont() {
  QFontDialog dialog(SqlGrid_->font(), this);
  dialog.setObjectName("dlgFont");
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  SqlGrid_->setFont(dialog.selectedFont());
  // The row height follows the new font, plus 6 pixels.
  SqlGrid_->verticalHeader()->setDefaultSectionSize(QFontMetrics(dialog.selectedFont()).height() + 6);
}

void TSqlForm::OpenSqlFile() {
  QFileDialog dialog(this, "Open Sql File");
  dialog.setObjectName("dlgOpenSql");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("sql");
  dialog.setNameFilter("Sql file (*.sql)");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().first();
  // LoadFile throws before the recent list changes, so only files that loaded are recorded.
  LoadFile(file);
  TSqlMruList().Add(S(file));
}

void TSqlForm::FillRecentMenu() {
  pmRecent_->clear();
  for (const auto& file : TSqlMruList().Items()) {
    QAction* a = pmRecent_->addAction(Q(file));
    connect(a, &QAction::triggered, this, [this, file] {
      Guarded([this, &file] {
        LoadFile(Q(file));
        TSqlMruList().Add(file);
      });
    });
  }
  // An empty recent list leaves the menu disabled.
  pmRecent_->setEnabled(!pmRecent_->isEmpty());
}

void TSqlForm::SaveSql() {
  // With an empty editor, no dialog appears and nothing is saved.
  if (edtSql_->text().isEmpty()) return;
  QFileDialog dialog(this, "Save Sql");
  dialog.setObjectName("dlgSaveSql");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("sql");
  dialog.setNameFilter("Sql file (*.sql)");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString fileName = dialog.selectedFiles().first();
  QFile file(fileName);
  const QByteArray bytes = edtSql_->text().toUtf8();
  // A short write fails the same way as a failed open.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw Exception("Cannot write file \"" + S(fileName) + "\". " + S(file.errorString()));
  file.close();
  TSqlMruList().Add(S(fileName));
  ShowInfo(this, "Sql File \"" + fileName + "\" Saved");
}

void TSqlForm::PostEdits() {
  // Nothing is posted while a run is on or when there are no pending edits.
  if (!Model_ || Model_->Edits().empty() || Running_) return;
  std::vector<std::string> statements;
  for (const auto& [at, text] : Model_->Edits()) {
    const TDAFieldDef& field = Model_->Field(at.second);
    // Each edit is keyed by row and column. Row 3 with rowid 12 and column Qty set to "5" gives
    // "update Orders set [Qty] = 5 where rowid = 12".
    statements.push_back("update " + EditTable_ + " set [" + field.Name + "] = " + CellLiteral(field, text) +
                         " where rowid = " + Model_->RowId(at.first));
  }
  SetRunning(true);
  const int serial = Serial_;
  // If another run began meanwhile, the reply only clears the running state. Success commits the
  // model's edits. An error leaves them pending and shows it in the memo.
  Runner_->Execute(std::move(statements), [this, serial](const std::string& error) {
    SetRunning(false);
    if (serial != Serial_ || !Model_) return;
    if (error.empty()) {
      Model_->CommitEdits();
      return;
    }
    AppendInfo(Q(error));
    AppendInfo("");
    SetInfoRed(true);
    ShowMemo(true);
  });
}

void TSqlForm::CancelEdits() {
  if (Model_) Model_->CancelEdits();
}

}  // namespace qv
