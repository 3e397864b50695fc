#pragma once
// The first page of each export wizard: the table page, the query page and the
// table-list page.
#include "ui/WizardDlg.h"

class QGridLayout;

namespace qv {

class TOpenTableDlg : public TWizardDlg {
 public:
  TOpenTableDlg();
};

class TOpenQueryDlg : public TWizardDlg {
 public:
  TOpenQueryDlg();
};

class TSelectSourceDBSchemaDlg : public TWizardDlg {
 public:
  TSelectSourceDBSchemaDlg();
};

}  // namespace qv
