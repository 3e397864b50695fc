/*
 * Default message texts and sample open for readers; the sample size is ignored and the whole
 * source opened.
 */
#include "dbaccess/DataReader.h"

namespace qv {

void TDataReader::PositionText(std::string& text) const { text = " Row " + std::to_string(RowIndex()); }

void TDataReader::Describe(std::string& text) {
  std::string description;
  Description(description);
  text = "DataReader class " + ClassName() + "\r\n" + " Desc: " + description;
}

void TDataReader::OpenFirst(int) { Open(); }

}  // namespace qv
