// A selection that the server refuses only when it runs it (a condition that divides by zero, a
// value that has no form in code page 936) is a selection that cannot be opened, never one
// without rows.
#include "reliability/reliability_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

class FailingSelectionTest : public ReliabilityTest {};

TEST_F(FailingSelectionTest, IsNotReportedAsEmpty) {
  CreateServerTable("KF_T", "create table kf_t(id integer primary key, name varchar(10))");
  Psql("insert into kf_t values(1,'x')");
  NewTransferFile("kf.mdb");
  EXPECT_EQ(Export("kf_t", "1/(id-1)=1"), Cp936("打开表KF_T出错!"));
  Psql("update kf_t set name='İ'");  // no GBK form
  EXPECT_EQ(Export("kf_t"), Cp936("打开表KF_T出错!"));
}

}  // namespace
}  // namespace travik::test
