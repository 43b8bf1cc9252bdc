// Faults found by the reliability work in code that others own, each with the test that shows
// it. They are disabled until their owners mend them (run with
// --gtest_also_run_disabled_tests); each is written up in /work/briefs/faults-reliability.md.
#include "reliability/reliability_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::HasSubstr;

class KnownFaultsTest : public ReliabilityTest {};

// A selection that the server refuses only when it runs (a condition that divides by zero, a
// value that has no form in code page 936) is reported as a selection without rows: the check
// takes the failed first fetch for the end of the rows.
TEST_F(KnownFaultsTest, DISABLED_SelectionThatFailsWhenItRunsIsNotReportedAsEmpty) {
  CreateServerTable("KF_T", "create table kf_t(id integer primary key, name varchar(10))");
  Psql("insert into kf_t values(1,'x')");
  NewTransferFile("kf.mdb");
  EXPECT_EQ(Export("kf_t", "1/(id-1)=1"), Cp936("打开表KF_T出错!"));
  Psql("update kf_t set name='İ'");  // no GBK form
  EXPECT_NE(Export("kf_t"), Cp936("表KF_T中符合条件的记录个数为零!"));
}

}  // namespace
}  // namespace travik::test
