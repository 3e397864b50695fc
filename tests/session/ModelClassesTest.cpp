// The session's option classes are created by name through the class registry.
#include <gtest/gtest.h>

#include "base/RttiUtil.h"
#include "session/DestSetContainOptions.h"
#include "session/FileDestOptions.h"
#include "session/SessionModelClasses.h"

using namespace qv;

namespace {

TEST(ModelClasses, CreatedByQualifiedName) {
  RegisterSessionModelClasses();
  RegisterSessionModelClasses();  // harmless twice
  const char* names[] = {"TableSourceOptions",  "QuerySourceOptions",        "SchemaChoiceOptions",
                         "FileDestOptions",     "ExcelExportOptions",        "ExcelDestSetContainOptions",
                         "FolderContainOptions", "ConvertTypeOptions",       "ConvertRowsSelectOptions",
                         "ConvertMiscOptions",  "LobConvertOptions",         "BlobUnloadOptions"};
  for (const std::string n : names) {
    SCOPED_TRACE(n);
    const std::string qualified = "U" + n + ".T" + n;
    auto obj = TRttiUtil::CreateObjectAs<TDataConvertModel>(qualified);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ClassName(), "T" + n);
  }
  // By name a file destination gets the workbook export.
  auto dest = TRttiUtil::CreateObjectAs<TFileDestOptions>("UFileDestOptions.TFileDestOptions");
  EXPECT_EQ(dest->DestType, "Excel");
  EXPECT_EQ(dest->Export->ClassName(), "TExcelExportOptions");
}

}  // namespace
