/*
 * Tests the name-based class factory. Types are registered by template and created from a
 * qualified-name string. Components get the owner that is passed in. An unregistered name both
 * logs an error and throws. Typed creation that finds a different registered class throws a cast
 * error naming the real type.
 */
#include <gtest/gtest.h>

#include "base/Log.h"
#include "base/RttiUtil.h"

namespace qv {
class TProbeModel : public TObject {};
class TOtherModel : public TObject {};
class TProbeForm : public TComponent {
 public:
  explicit TProbeForm(TComponent* owner) : TComponent(owner) {}
};
}  // namespace qv

TEST(RttiUtil, CreatesRegisteredClassesByQualifiedName) {
  qv::TRttiUtil::RegisterType<qv::TProbeModel>();
  qv::TRttiUtil::RegisterType<qv::TProbeModel>();  // twice is harmless
  qv::TRttiUtil::RegisterType<qv::TProbeForm>();
  // The qualified name is the class name with its leading T turned into U, a dot, then the class
  // name itself, as the QualifiedClassName check at the end confirms.
  auto obj = qv::TRttiUtil::CreateObject("UProbeModel.TProbeModel");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->ClassName(), "TProbeModel");
  qv::TComponent owner;
  auto form = qv::TRttiUtil::CreateComponent("UProbeForm.TProbeForm", &owner);
  EXPECT_EQ(form->Owner(), &owner);
  EXPECT_EQ(qv::QualifiedClassName("TDBFDBLogonOption"), "UDBFDBLogonOption.TDBFDBLogonOption");
}

TEST(RttiUtil, UnknownNameLogsAndRaises) {
  // Clearing first means the search below can only match the error line this test produces.
  qv::TDebugHelper::ClearLog();
  try {
    qv::TRttiUtil::CreateObject("UNope.TNope");
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UNope.TNope");
  }
  EXPECT_NE(qv::TDebugHelper::GetLog().find("[error]\tCan not find class type: UNope.TNope"), std::string::npos);
}

TEST(RttiUtil, TypedCreationOfTheWrongClassIsACastError) {
  qv::TRttiUtil::RegisterType<qv::TProbeModel>();
  try {
    qv::TRttiUtil::CreateObjectAs<qv::TOtherModel>("UProbeModel.TProbeModel");
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TOtherModel, Real type: TProbeModel");
  }
  EXPECT_TRUE(qv::TRttiUtil::CreateObjectAs<qv::TProbeModel>("UProbeModel.TProbeModel"));
}
