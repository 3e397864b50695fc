#pragma once
// The destination pages of the export wizards: one workbook and sheet
// (TSaveExcelDlg), or one workbook or sheet per table (TSaveExcelSetEnhanceDlg),
// each with the column-map grid.
#include "ui/WizardDlg.h"

class QLineEdit;

namespace qv {

// A file or folder edit with its browse button. The edit carries the default
// extension and filter as the properties "defaultExt" and "filter".
QLineEdit* FileEditDefaultExt(QLineEdit* edit, const QString& ext, const QString& filter);

class TSaveExcelDlg : public TWizardDlg {
 public:
  TSaveExcelDlg();
};

class TSaveExcelSetEnhanceDlg : public TWizardDlg {
 public:
  TSaveExcelSetEnhanceDlg();
};

}  // namespace qv
