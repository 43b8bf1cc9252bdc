// Placeholder until the ODBC client lands: every call fails.
#include "platform/oracle/oracle.h"

namespace travik {

// Empty, since no call here keeps state. oracle_impl.h defines the same nested type with members,
// so this source cannot include that header as well.
struct ODatabase::Impl {};
struct ODynaset::Impl {};

int OStartup(int) { return 1; }
void OShutdown() {}

ODatabase::ODatabase() = default;
ODatabase::~ODatabase() = default;
oresult ODatabase::Open(const char*, const char*, const char*, long) { return OFAILURE; }
// Succeeds though Open never does, so code that closes after a failed Open gets no second error.
oresult ODatabase::Close() { return OSUCCESS; }
int ODatabase::IsOpen() const { return 0; }
oresult ODatabase::ExecuteSQL(const char*) { return OFAILURE; }
// Points at a string literal, so the pointer outlives the object and must not be freed.
const char* ODatabase::GetErrorText() const { return "server client not available"; }

long OField::GetServerSize() const { return 0; }
oresult OField::GetChunk(const char**, long, unsigned short) const { return OFAILURE; }

ODynaset::ODynaset() = default;
ODynaset::~ODynaset() = default;
oresult ODynaset::Open(const ODatabase&, const char*, long) { return OFAILURE; }
oresult ODynaset::Close() { return OSUCCESS; }
int ODynaset::IsOpen() const { return 0; }
// True from the start: a loop that reads until IsEOF makes no pass, and so never depends on
// MoveNext, which fails.
bool ODynaset::IsEOF() const { return true; }
oresult ODynaset::MoveNext(int) { return OFAILURE; }
long ODynaset::GetRecordCount() const { return 0; }
int ODynaset::GetFieldCount() const { return 0; }
const char* ODynaset::GetFieldName(int) const { return ""; }
// The buffer becomes an empty string if it has room for the terminator; with m at 0 nothing is
// written. The overloads with a string or number target leave that target as the caller set it.
oresult ODynaset::GetFieldValue(int, char* b, unsigned short m) const { if (m) b[0] = 0; return OFAILURE; }
oresult ODynaset::GetFieldValue(const char*, char* b, unsigned short m) const { if (m) b[0] = 0; return OFAILURE; }
oresult ODynaset::GetFieldValue(int, std::string*) const { return OFAILURE; }
oresult ODynaset::GetFieldValue(const char*, std::string*) const { return OFAILURE; }
oresult ODynaset::GetFieldValue(int, int*) const { return OFAILURE; }
oresult ODynaset::GetFieldValue(int, long*) const { return OFAILURE; }
oresult ODynaset::GetFieldValue(int, double*) const { return OFAILURE; }
oresult ODynaset::GetFieldValue(const char*, int*) const { return OFAILURE; }
oresult ODynaset::GetFieldValue(const char*, double*) const { return OFAILURE; }
int ODynaset::GetFieldServerType(const char*) const { return 0; }
int ODynaset::GetFieldServerType(int) const { return 0; }
// Accepts any index unchecked; the field then reports size 0 and its GetChunk fails.
OField ODynaset::GetField(int index) const { return OField(this, index); }
oresult ODynaset::AddNewRecord() { return OFAILURE; }
oresult ODynaset::SetFieldValue(const char*, const char*) { return OFAILURE; }
oresult ODynaset::SetFieldValue(const char*, int) { return OFAILURE; }
oresult ODynaset::AppendFieldChunk(const char*, const void*, unsigned short) { return OFAILURE; }
oresult ODynaset::Update() { return OFAILURE; }
const char* ODynaset::GetErrorText() const { return "server client not available"; }

}  // namespace travik
