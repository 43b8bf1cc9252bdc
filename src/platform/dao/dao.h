// The transfer-file client: the DAO classes that the library uses, over SQLite. Failures are
// thrown as CDaoException (by value; catch by reference). SQL text, names and text values are
// code page 936 at this interface and UTF-8 in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace travik {

// DAO field types.
constexpr short dbBoolean = 1;
constexpr short dbByte = 2;
constexpr short dbInteger = 3;
constexpr short dbLong = 4;
constexpr short dbCurrency = 5;
constexpr short dbSingle = 6;
constexpr short dbDouble = 7;
constexpr short dbDate = 8;
constexpr short dbText = 10;
constexpr short dbLongBinary = 11;
constexpr short dbMemo = 12;

constexpr int dbFailOnError = 128;
constexpr int AFX_DAO_USE_DEFAULT_TYPE = -1;
constexpr unsigned AFX_DAO_PRIMARY_INFO = 1;
constexpr const char* dbLangGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

// Variant types, as OLE Automation numbers them.
using VARTYPE = unsigned short;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_ARRAY = 0x2000;

class CDaoException {
 public:
  explicit CDaoException(std::string message) : message_(std::move(message)) {}
  virtual ~CDaoException() = default;
  // Copies at most maxError - 1 bytes of the message (936) and a terminator into error.
  virtual bool GetErrorMessage(char* error, unsigned maxError,
                               unsigned* helpContext = nullptr) const;
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// One field value. Text is held as code page 936 bytes.
class COleVariant {
 public:
  COleVariant() = default;
  VARTYPE vt = VT_EMPTY;
  int16_t iVal = 0;            // VT_I2
  int32_t lVal = 0;            // VT_I4
  float fltVal = 0;            // VT_R4
  double dblVal = 0;           // VT_R8
  double date = 0;             // VT_DATE: days since 30 December 1899, time of day as the fraction
  int64_t cyVal = 0;           // VT_CY: the amount times 10000
  int16_t boolVal = 0;         // VT_BOOL: -1 true, 0 false
  uint8_t bVal = 0;            // VT_UI1
  std::string strVal;          // VT_BSTR
  std::vector<uint8_t> bytes;  // VT_ARRAY | VT_UI1
};

// An OLE date split into calendar fields, rounded to the nearest second.
class COleDateTime {
 public:
  explicit COleDateTime(double date);
  int GetYear() const { return year_; }
  int GetMonth() const { return month_; }
  int GetDay() const { return day_; }
  int GetHour() const { return hour_; }
  int GetMinute() const { return minute_; }
  int GetSecond() const { return second_; }

 private:
  int year_ = 1899, month_ = 12, day_ = 30, hour_ = 0, minute_ = 0, second_ = 0;
};

struct CDaoFieldInfo {
  std::string m_strName;
  short m_nType = 0;
  long m_lSize = 0;
  long m_lAttributes = 0;
};

struct CDaoIndexFieldInfo {
  std::string m_strName;
  bool m_bDescending = false;
};

struct CDaoIndexInfo {
  std::string m_strName;
  std::vector<CDaoIndexFieldInfo> m_fields;
  bool m_bPrimary = false;
  bool m_bUnique = false;
  bool m_bIgnoreNulls = false;
  bool m_bRequired = false;
};

struct CDaoTableDefInfo {
  std::string m_strName;
};

// The transfer file.
class CDaoDatabase {
 public:
  CDaoDatabase();
  ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // Opens an existing file; never creates one.
  void Open(const char* path, bool exclusive = false, bool readOnly = false,
            const char* connect = "");
  // Creates a new file and opens it; refuses a path that exists.
  void Create(const char* path, const char* locale = dbLangGeneral, int options = 0);
  // Commits a pending write scope, then closes.
  void Close();
  bool IsOpen() const;

  // Runs one statement; a text holding a second statement is refused.
  void Execute(const char* sql, int options = dbFailOnError);
  void DeleteTableDef(const char* name);
  // The file's tables, without SQLite's own.
  short GetTableDefCount();
  void GetTableDefInfo(int index, CDaoTableDefInfo& info, unsigned options = AFX_DAO_PRIMARY_INFO);

  // A write scope makes one exported call one SQLite transaction. Scopes nest; the outermost
  // commit writes. What was written before a reported failure is committed as well.
  void BeginTrans();
  void CommitTrans();

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// A result set of one query on the transfer file; a single-table query also takes new rows.
class CDaoRecordset {
 public:
  explicit CDaoRecordset(CDaoDatabase* db);
  ~CDaoRecordset();
  CDaoRecordset(const CDaoRecordset&) = delete;
  CDaoRecordset& operator=(const CDaoRecordset&) = delete;

  // After Open the first row, if any, is current.
  void Open(int type, const char* sql, int options = 0);
  void Close();
  bool IsOpen() const;

  bool IsEOF() const;
  void MoveNext();
  // The number of rows of the query (one extra count query on first use).
  long GetRecordCount();
  short GetFieldCount();
  void GetFieldInfo(int index, CDaoFieldInfo& info, unsigned options = AFX_DAO_PRIMARY_INFO);

  void GetFieldValue(const char* name, COleVariant& value);
  void GetFieldValue(int index, COleVariant& value);
  COleVariant GetFieldValue(const char* name);
  COleVariant GetFieldValue(int index);

  // A new row: fields set between AddNew and Update; Update stores it. Text is converted to
  // the field's type, and refused when it does not fit.
  void AddNew();
  void SetFieldValue(const char* name, const COleVariant& value);
  void SetFieldValue(const char* name, const char* text);
  void SetFieldValue(int index, const char* text);
  void Update();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A table definition: a new one (Create, CreateField, CreateIndex, Append) or an existing one
// (Open; CreateField then adds the field to the stored table at once).
class CDaoTableDef {
 public:
  explicit CDaoTableDef(CDaoDatabase* db);
  ~CDaoTableDef();
  CDaoTableDef(const CDaoTableDef&) = delete;
  CDaoTableDef& operator=(const CDaoTableDef&) = delete;

  void Create(const char* name, long attributes = 0, const char* srcTable = nullptr,
              const char* connect = nullptr);
  void Open(const char* name);
  void CreateField(const char* name, short type, long size, long attributes = 0);
  void CreateIndex(const CDaoIndexInfo& info);
  void Append();
  short GetFieldCount();
  void GetFieldInfo(int index, CDaoFieldInfo& info, unsigned options = AFX_DAO_PRIMARY_INFO);
  void Close();
  bool IsOpen() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Ends the engine; the next call starts it again.
void AfxDaoTerm();

}  // namespace travik
