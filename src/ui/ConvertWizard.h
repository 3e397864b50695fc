#pragma once
// The export wizard: a chain of page dialogs over one conversion session, the
// controllers that move values between pages and session, and the moves
// between the pages (Back, Next, Close, Save Session).
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "ui/SessionSaver.h"
#include "ui/WizardFramework.h"

class QEventLoop;

namespace qv {

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TWizardDlg;
class TSummaryDlg;
class TConvertDlg;

// The controllers of one wizard, each with its model and package part.
class TConvertSessionViewConfiguration {
 public:
  TConvertSessionViewConfiguration(TConvertSessionObjectFactory& factory, TConvertSession& session,
                                   TConvertUIPackage& package);
  TDataConvertController* SourceController = nullptr;
  TDataConvertController* DestController = nullptr;
  TDataConvertController* ItemMapController = nullptr;
  TDataConvertController* FieldMapController = nullptr;
  TDataConvertController* PreviewController = nullptr;
  TConvertSessionFormMapper FormMapper;
  TConvertSession& Session;
  TConvertUIPackage& Package;
  std::unique_ptr<TConvertSessionSaveLoadAgent> Agent;
  TDataConvertController* RowsSelectController = nullptr;
  TDataConvertController* ExecuteController = nullptr;
  TDataConvertController* MiscController = nullptr;
  // Change propagation counts, for the log and the tests: how often the other
  // areas were told of a new source.
  int SourceChanges = 0;

 private:
  std::vector<std::unique_ptr<TDataConvertController>> Controllers_;
};

class TConvertWizard : public TObject {
 public:
  TConvertWizard();
  ~TConvertWizard() override;
  // The construction: pages, packages, session, controllers, steps.
  void Init(const TConvertTypeOptions& type, TConvertSessionObjectFactory& factory);

  // Shows the first page and returns when the wizard ends.
  void Execute();
  // Loads the file into the session and the pages, then starts at the summary.
  void LoadSession(const std::string& fileName);

  TConvertSession& Session() const { return *Session_; }
  TConvertSessionViewConfiguration& Configuration() const { return *Config_; }
  const std::vector<std::unique_ptr<TWizardDlg>>& Pages() const { return Pages_; }
  TWizardDlg* SourcePage() const { return SourcePage_; }

 protected:
  virtual void CreateSourcePages() = 0;
  virtual void CreateMapPages() {}
  virtual void FillSteps();
  virtual void BindPackages();
  virtual void SessionCreated() {}
  virtual void PackagesCreated() {}
  virtual void DestNext(TWizardDlg* page);
  virtual void ShowLoadedSession();
  virtual void SourceNext(TWizardDlg* page) = 0;

  TWizardDlg* NewPage(const std::string& kind, const std::string& role);
  TWizardDlg* AddPage(std::unique_ptr<TWizardDlg> page);
  void ShowPage(TWizardDlg* next, TWizardDlg* current);
  void ShowSummary(TWizardDlg* current);
  // The destination page's checks; on success its options and the column map are saved.
  bool DestValid();
  void Run(TWizardDlg* first);

  std::unique_ptr<TConvertTypeOptions> Type_;
  TConvertSessionObjectFactory* Factory_ = nullptr;
  std::unique_ptr<TConvertSession> Session_;
  std::unique_ptr<TConvertUIPackage> Package_;
  std::unique_ptr<TConvertSessionViewConfiguration> Config_;
  std::vector<std::pair<std::string, std::string>> Steps_;
  TWizardDlg* SourcePage_ = nullptr;
  TWizardDlg* DestPage_ = nullptr;
  TWizardDlg* ItemMapPage_ = nullptr;
  TSummaryDlg* SummaryPage_ = nullptr;
  TConvertDlg* ConvertPage_ = nullptr;
  std::vector<std::unique_ptr<TWizardDlg>> Pages_;
  bool Closing_ = false;

 private:
  void Back(TWizardDlg* page);
  void CloseAll(TWizardDlg* page);
  void SummaryNext();
  QEventLoop* Loop_ = nullptr;
};

class T1To1Wizard : public TConvertWizard {
 protected:
  void CreateSourcePages() override;
  void SourceNext(TWizardDlg* page) override;
};

class TNTo1Wizard : public TConvertWizard {
 protected:
  void CreateSourcePages() override;
  void SourceNext(TWizardDlg* page) override;
};

class TNToNWizard : public TNTo1Wizard {
 protected:
  void CreateMapPages() override;
  void DestNext(TWizardDlg* page) override;
  // Each table has its own workbook: View opens the last one written.
  void PackagesCreated() override;
};

// The wizard, page and package classes in the class registry.
void RegisterWizardClasses();

// Runs a new export of a kind ("TableToExcel"), or a saved session of it.
void RunNewExport(const std::string& convertType);
void RunSessionFile(const std::string& fileName);

}  // namespace qv
