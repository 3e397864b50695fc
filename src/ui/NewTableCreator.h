#pragma once
// "Create Table" of the database tree: the create-table dialog for a new table
// of the logged-on database, with a table creator of its type bound to the
// factory's SQL executor; and "View Table Struct": an existing table's
// structure in a viewing-mode dialog.
#include <functional>
#include <string>

class QWidget;

namespace qv {

class TCreateTableDlg;
class TDBObjectFactory;

class TNewTableCreator {
 public:
  explicit TNewTableCreator(TDBObjectFactory* factory) : Factory_(factory) {}

  // Shows the dialog modally; true when a table was created. beforeRun is
  // called just before the statements run (they reopen the connection).
  bool Execute(QWidget* parent, std::function<void()> beforeRun = {});
  const std::string& TableName() const { return TableName_; }
  bool Created() const { return Created_; }

 private:
  TDBObjectFactory* Factory_;
  std::string TableName_;
  bool Created_ = false;
};

// Fills the viewing-mode dialog with the table's structure from the
// catalogue and shows it; the creator lives for this one showing.
void ShowTableStruct(TCreateTableDlg& dialog, TDBObjectFactory& factory, const std::string& schema,
                     const std::string& table);

}  // namespace qv
