// Placeholder until the SQLite client lands: every call throws.
#include <cstring>

#include "platform/dao/dao.h"

namespace travik {
namespace {
// Being noreturn, it can be the whole body of a function that returns a value.
[[noreturn]] void Unavailable() { throw CDaoException("transfer-file client not available"); }
}  // namespace

// The Impl types must be complete before the defaulted destructors below, because unique_ptr
// deletes through them.
struct CDaoDatabase::Impl {};
struct CDaoRecordset::Impl {};
struct CDaoTableDef::Impl {};

bool CDaoException::GetErrorMessage(char* error, unsigned maxError, unsigned*) const {
  // Without this check maxError - 1 would wrap round to a huge unsigned number and the terminator
  // would have no room.
  if (maxError == 0) return false;
  // With maxError 8 and a 20-byte message, 7 bytes are copied and the terminator goes to error[7].
  // The cut counts bytes, so it can split a two-byte character.
  size_t n = std::min<size_t>(message_.size(), maxError - 1);
  std::memcpy(error, message_.data(), n);
  error[n] = '\0';
  return !message_.empty();
}

// The argument is ignored, so the fields keep their defaults, 30 December 1899 at 00:00:00, which
// is day 0 of an OLE date.
COleDateTime::COleDateTime(double) {}

CDaoDatabase::CDaoDatabase() = default;
CDaoDatabase::~CDaoDatabase() = default;
void CDaoDatabase::Open(const char*, bool, bool, const char*) { Unavailable(); }
void CDaoDatabase::Create(const char*, const char*, int) { Unavailable(); }
void CDaoDatabase::Close() {}
// Since this is false, CloseMdb returns before it reaches Close or AfxDaoTerm.
bool CDaoDatabase::IsOpen() const { return false; }
void CDaoDatabase::Execute(const char*, int) { Unavailable(); }
void CDaoDatabase::DeleteTableDef(const char*) { Unavailable(); }
short CDaoDatabase::GetTableDefCount() { Unavailable(); }
void CDaoDatabase::GetTableDefInfo(int, CDaoTableDefInfo&, unsigned) { Unavailable(); }
// Opening and committing a scope do nothing, so a failure shows up at the operation inside the
// scope.
void CDaoDatabase::BeginTrans() {}
void CDaoDatabase::CommitTrans() {}

CDaoRecordset::CDaoRecordset(CDaoDatabase*) {}
CDaoRecordset::~CDaoRecordset() = default;
void CDaoRecordset::Open(int, const char*, int) { Unavailable(); }
void CDaoRecordset::Close() {}
bool CDaoRecordset::IsOpen() const { return false; }
// Reports no rows, so a loop that tests this first ends without calling MoveNext, which would
// throw.
bool CDaoRecordset::IsEOF() const { return true; }
void CDaoRecordset::MoveNext() { Unavailable(); }
long CDaoRecordset::GetRecordCount() { Unavailable(); }
short CDaoRecordset::GetFieldCount() { Unavailable(); }
void CDaoRecordset::GetFieldInfo(int, CDaoFieldInfo&, unsigned) { Unavailable(); }
void CDaoRecordset::GetFieldValue(const char*, COleVariant&) { Unavailable(); }
void CDaoRecordset::GetFieldValue(int, COleVariant&) { Unavailable(); }
COleVariant CDaoRecordset::GetFieldValue(const char*) { Unavailable(); }
COleVariant CDaoRecordset::GetFieldValue(int) { Unavailable(); }
void CDaoRecordset::AddNew() { Unavailable(); }
void CDaoRecordset::SetFieldValue(const char*, const COleVariant&) { Unavailable(); }
void CDaoRecordset::SetFieldValue(const char*, const char*) { Unavailable(); }
void CDaoRecordset::SetFieldValue(int, const char*) { Unavailable(); }
void CDaoRecordset::Update() { Unavailable(); }

CDaoTableDef::CDaoTableDef(CDaoDatabase*) {}
CDaoTableDef::~CDaoTableDef() = default;
// The first call Build makes, so CreateTables catches the exception here and returns its text.
void CDaoTableDef::Create(const char*, long, const char*, const char*) { Unavailable(); }
void CDaoTableDef::Open(const char*) { Unavailable(); }
void CDaoTableDef::CreateField(const char*, short, long, long) { Unavailable(); }
void CDaoTableDef::CreateIndex(const CDaoIndexInfo&) { Unavailable(); }
void CDaoTableDef::Append() { Unavailable(); }
short CDaoTableDef::GetFieldCount() { Unavailable(); }
void CDaoTableDef::GetFieldInfo(int, CDaoFieldInfo&, unsigned) { Unavailable(); }
// Does nothing instead of throwing, so closing needs no open definition.
void CDaoTableDef::Close() {}
bool CDaoTableDef::IsOpen() const { return false; }

void AfxDaoTerm() {}

}  // namespace travik
