#pragma once
// Saving a session from the window: the save dialog with its checks of the
// chosen name, the question before a changed session is dropped, and the agent
// that ties a wizard's pages to its session.
#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;

namespace qv {

class TConvertSession;
class TConvertSessionFormMapper;

class TSessionSaveDlg : public QDialog {
 public:
  TSessionSaveDlg(QWidget* parent, const std::string& description, const std::string& fileName,
                  const std::string& filter, const std::string& defaultExt);
  std::string FileName() const;
  bool Saved() const { return Saved_; }
  bool MakeBatchFile() const { return Batch_; }

 private:
  void Accept(bool batch);
  void Browse();
  QLineEdit* Edit_ = nullptr;
  std::string Filter_;
  std::string DefaultExt_;
  bool Saved_ = false;
  bool Batch_ = false;
};

class TSessionSaver {
 public:
  // Not empty, changed, and the user says Yes.
  static bool AskSave(QWidget* parent, TConvertSession& session);
  // The save dialog; on OK the session is saved to the chosen file.
  bool SaveAs(QWidget* parent, TConvertSession& session);
  bool BatchUsed() const { return Batch_; }

 private:
  bool Batch_ = false;
};

class TSessionManager {
 public:
  // Opens the batch-file dialog for a saved session file (replaceable, e.g.
  // by tests).
  static std::function<void(QWidget* parent, const std::string& sessionFile)>& MakeBatchFile();
  bool AskSave(QWidget* parent, TConvertSession& session) { return TSessionSaver::AskSave(parent, session); }
  // True when the session file exists afterwards.
  bool SaveSessionAs(QWidget* parent, TConvertSession& session);
};

class TConvertSessionSaveLoadAgent {
 public:
  TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper)
      : Session_(session), Mapper_(mapper) {}
  bool CanClose(QWidget* parent);
  bool SaveAs(QWidget* parent);
  void Load(const std::string& fileName);

 private:
  TConvertSession& Session_;
  TConvertSessionFormMapper& Mapper_;
  TSessionManager Manager_;
};

}  // namespace qv
