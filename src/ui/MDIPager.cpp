/*
 * Keeps a tab bar in step with the subwindows of an MDI area, one tab for each form added. Each
 * page gets an integer tag stored on the form, on its subwindow and as the tab's data. Lookups go
 * by tag because tab indexes shift as tabs close. Closing a page only closes its subwindow;
 * ChildClosed removes the tab once the subwindow is destroyed.
 */
#include "ui/MDIPager.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QVariant>

#include "base/Log.h"
#include "ui/TabRenameDlg.h"
#include "ui/UiUtil.h"
#include "ui/logic/DialogLogic.h"
#include "ui/logic/MainFormLogic.h"

namespace qv {

namespace {
const char* const kTag = "pagerTag";
}

TMDIPager::TMDIPager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs, const std::string& supportEmail)
    : QObject(mainForm), MainForm_(mainForm), Area_(area), Tabs_(tabs), SupportEmail_(supportEmail) {
  Popup_ = new QMenu(mainForm);
  Popup_->setObjectName("pmTab");
  QAction* close = Popup_->addAction("Close");
  close->setObjectName("mnuTabClose");
  QAction* rename = Popup_->addAction("Rename");
  rename->setObjectName("mnuTabRename");
  connect(close, &QAction::triggered, this, [this] { ClosePage(RightClicked_); });
  connect(rename, &QAction::triggered, this, [this] { RenamePage(RightClicked_); });
  RenameDlg_ = new TTabRenameDlg(mainForm);
  Tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tabs_, &QTabBar::customContextMenuRequested, this, &TMDIPager::TabContextMenu);
  connect(Tabs_, &QTabBar::currentChanged, this, &TMDIPager::TabChanged);
  // The bar stays hidden until the first page is added, and again once none is left.
  Tabs_->setVisible(false);
}

TMDIPager::~TMDIPager() = default;

QWidget* TMDIPager::AddForm(const std::function<QWidget*()>& create, const QString& caption) {
  QWidget* form = nullptr;
  try {
    form = create();
  } catch (const std::exception& e) {
    TLog::Global().Error(std::string("TMDIPager.AddForm ") + e.what());
    QMessageBox box(QMessageBox::Critical, "System Error", Q(FormCreateErrorText(SupportEmail_)), QMessageBox::Ok,
                    MainForm_);
    box.setObjectName("msgSystemError");
    box.exec();
    return nullptr;
  }
  // Tags only grow, so a new page never gets the tag of a closed one.
  const int tag = NextTag_++;
  form->setWindowTitle(caption);
  form->setProperty(kTag, tag);
  QMdiSubWindow* sub = Area_->addSubWindow(form);
  // Closing deletes the subwindow, and its destroyed signal is what removes the tab.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setProperty(kTag, tag);
  connect(sub, &QObject::destroyed, this, [this, tag] { ChildClosed(tag); });
  const int index = Tabs_->addTab(caption);
  Tabs_->setTabData(index, tag);
  Tabs_->setVisible(true);
  sub->showMaximized();
  Tabs_->setCurrentIndex(index);
  ShowPage(index);
  return form;
}

QMdiSubWindow* TMDIPager::SubWindowOf(int index) const {
  if (index < 0 || index >= Tabs_->count()) return nullptr;
  const QVariant tag = Tabs_->tabData(index);
  for (QMdiSubWindow* sub : Area_->subWindowList())
    if (sub->property(kTag) == tag) return sub;
  return nullptr;
}

void TMDIPager::ShowPage(int index) {
  if (index < 0 || index >= Tabs_->count()) return;
  // The index is set only when it differs, so the currentChanged call back into ShowPage stops
  // there.
  if (Tabs_->currentIndex() != index) Tabs_->setCurrentIndex(index);
  if (QMdiSubWindow* sub = SubWindowOf(index)) {
    Area_->setActiveSubWindow(sub);
    sub->raise();
  }
}

int TMDIPager::PageCount() const { return Tabs_->count(); }

int TMDIPager::ActiveIndex() const { return Tabs_->currentIndex(); }

QString TMDIPager::PageCaption(int index) const { return Tabs_->tabText(index); }

QWidget* TMDIPager::PageForm(int index) const {
  QMdiSubWindow* sub = SubWindowOf(index);
  return sub ? sub->widget() : nullptr;
}

void TMDIPager::CloseAll() {
  // Counting down keeps the lower indexes valid should tabs disappear while the loop runs.
  for (int i = Tabs_->count() - 1; i >= 0; --i) ClosePage(i);
}

void TMDIPager::ClosePage(int index) {
  if (QMdiSubWindow* sub = SubWindowOf(index)) sub->close();
}

void TMDIPager::ChildClosed(int tag) {
  int removed = -1;
  for (int i = 0; i < Tabs_->count(); ++i)
    if (Tabs_->tabData(i).toInt() == tag) removed = i;
  if (removed < 0) return;
  {
    // Signals are blocked so that removing or moving the current tab does not run ShowPage on an
    // index other than the one PagerIndexAfterClose picks.
    const QSignalBlocker block(Tabs_);
    Tabs_->removeTab(removed);
  }
  const int next = PagerIndexAfterClose(removed, Tabs_->count());
  // A negative result means no page remains to show.
  if (next < 0) {
    Tabs_->setVisible(false);
    return;
  }
  {
    const QSignalBlocker block(Tabs_);
    Tabs_->setCurrentIndex(next);
  }
  ShowPage(next);
}

void TMDIPager::TabChanged(int index) { ShowPage(index); }

void TMDIPager::TabContextMenu(const QPoint& pos) {
  const int index = Tabs_->tabAt(pos);
  if (index < 0) return;
  // Remembered for the menu's Close and Rename actions.
  RightClicked_ = index;
  ShowPage(index);
  Popup_->popup(Tabs_->mapToGlobal(pos));
}

void TMDIPager::RenamePage(int index) {
  if (index < 0 || index >= Tabs_->count()) return;
  const QString text = RenameDlg_->Execute(Tabs_->tabText(index));
  // A null text, or one TabRenameAccepted refuses, leaves every caption unchanged.
  if (text.isNull() || !TabRenameAccepted(S(text))) return;
  Tabs_->setTabText(index, text);
  // The new caption goes to the tab, the subwindow and the form, so all three stay alike.
  if (QMdiSubWindow* sub = SubWindowOf(index)) {
    sub->setWindowTitle(text);
    if (sub->widget()) sub->widget()->setWindowTitle(text);
  }
}

}  // namespace qv
