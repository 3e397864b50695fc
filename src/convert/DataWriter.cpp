/*
 * Joins a writer's class name and its own Description into one text.
 */
#include "convert/DataWriter.h"

namespace qv {

void TDataWriter::Describe(std::string& text) {
  std::string description;
  Description(description);
  text = "DataWriter class " + ClassName() + "\r\n" + " Desc: " + description;
}

}  // namespace qv
