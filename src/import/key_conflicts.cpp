#include "import/key_conflicts.h"

#include <algorithm>
#include <string_view>

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "import/field_value_text.h"
#include "import/plain_name.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kNoKeyType("没有取得主键类型！");
const Text936 kKeyExists("表%s中已有主键%s的记录!");
const Text936 kNoKeyRecorded("没有记录表%s的主键，不能检查表%s中是否已有相同主键的记录!");
const Text936 kNotNumber("表%s的主键列%s的值'%s'不是数字!");
const Text936 kCountFailed("检查表%s中是否已有主键%s的记录时出错:");
const Text936 kKeyColumnWhat("表%s的主键列名");

// Keys asked about by one query: many, since each query costs a round trip or more, and a
// server that scans the table for a long list (a hashed scan) reads it once per query. The
// text of the query stays within kQueryBytes. kRowByRow rows or fewer are asked about one by
// one.
constexpr size_t kMostKeysPerQuery = 100000;
constexpr size_t kQueryBytes = 4u << 20;
constexpr size_t kRowByRow = 8;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNumberType(const std::string& type) {
  return type == "NUMBER" || type == "INTEGER";
}

// The key columns recorded in tablepk for source, each with its type from tableinfo.
std::string ReadKeyColumns(const std::string& source, std::vector<KeyColumn>* key) {
  const std::string quotedSource = DoubleQuotes(source);
  {
    std::string sql =
        FormatV("select colname from tablepk where tablename='%s'", quotedSource.c_str());
    CDaoRecordset columns(&g_mdb);
    columns.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
    for (; !columns.IsEOF(); columns.MoveNext())
      key->push_back({FieldValueText(columns.GetFieldValue(0)), std::string()});
    columns.Close();
  }
  for (KeyColumn& column : *key) {
    // The names go into SQL on both sides.
    std::string refusal = PlainNameRefusal(Format(kKeyColumnWhat, source.c_str()), column.name);
    if (!refusal.empty()) return refusal;
    std::string sql =
        FormatV("select coltype from tableinfo where \t\t\t tablename='%s' and colname='%s'",
                quotedSource.c_str(), DoubleQuotes(column.name).c_str());
    CDaoRecordset types(&g_mdb);
    types.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
    if (types.IsEOF()) return kNoKeyType.str();
    column.type = FieldValueText(types.GetFieldValue(0));
    types.Close();
  }
  return std::string();
}

// Every source row's key values, read before the server is asked about any of them.
std::vector<KeyValues> ReadKeyValues(const std::string& source, const std::vector<KeyColumn>& key) {
  std::string list;
  for (const KeyColumn& column : key) {
    if (!list.empty()) list += ',';
    list += column.name;
  }
  std::string sql = FormatV("select %s from %s", list.c_str(), source.c_str());
  CDaoRecordset rows(&g_mdb);
  rows.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
  std::vector<KeyValues> all;
  for (; !rows.IsEOF(); rows.MoveNext()) {
    KeyValues values;
    values.reserve(key.size());
    for (const KeyColumn& column : key)
      values.push_back(FieldValueText(rows.GetFieldValue(column.name.c_str())));
    all.push_back(std::move(values));
  }
  rows.Close();
  return all;
}

// The count query of one row, as the message about it names the row: its condition.
std::string CheckOneRow(const std::string& destination, const std::string& condition) {
  std::string sql =
      FormatV("select count(*) from %s where %s", destination.c_str(), condition.c_str());
  ODynaset count;
  if (count.Open(g_oraDb, sql.c_str()) == OFAILURE)
    return Format(kCountFailed, destination.c_str(), condition.c_str()) + count.GetErrorText();
  long n = 0;
  if (count.GetFieldValue(0, &n) == OFAILURE)
    return Format(kCountFailed, destination.c_str(), condition.c_str()) + count.GetErrorText();
  if (n != 0) return Format(kKeyExists, destination.c_str(), condition.c_str());
  return std::string();
}

enum class Answer { kNone, kSome, kRefused };

// Whether any of the rows of conditions[first, last) has its key in destination, by one query.
Answer AnyInTable(const std::string& destination, const std::vector<KeyColumn>& key,
                  const std::vector<std::string>& conditions, size_t first, size_t last) {
  std::string any;
  if (key.size() == 1) {
    // K IN (v1,v2,...): the server finds the keys by one index probe each or one hashed scan.
    const size_t prefix = key[0].name.size() + 1;  // "K="
    any = key[0].name + " IN (";
    for (size_t i = first; i < last; ++i) {
      if (i > first) any += ',';
      any += std::string_view(conditions[i]).substr(prefix);
    }
    any += ")";
  } else {
    for (size_t i = first; i < last; ++i) any += (i == first ? "(" : " OR (") + conditions[i] + ")";
  }
  std::string sql = FormatV("select count(*) from %s where %s", destination.c_str(), any.c_str());
  ODynaset count;
  long n = 0;
  if (count.Open(g_oraDb, sql.c_str()) == OFAILURE || count.GetFieldValue(0, &n) == OFAILURE)
    return Answer::kRefused;
  return n == 0 ? Answer::kNone : Answer::kSome;
}

// The message for the first row of conditions[first, last), in source order, whose key is in
// destination or whose own query the server refuses; empty when there is none. One query asks
// about the whole range; only when it finds something is the range halved, the first half
// first, down to a few rows that are asked about one by one: the message is the one a check
// row by row gives, at a few queries per conflict.
std::string FirstConflict(const std::string& destination, const std::vector<KeyColumn>& key,
                          const std::vector<std::string>& conditions, size_t first, size_t last) {
  if (last - first > kRowByRow) {
    if (AnyInTable(destination, key, conditions, first, last) == Answer::kNone)
      return std::string();
    const size_t middle = first + (last - first) / 2;
    if (std::string text = FirstConflict(destination, key, conditions, first, middle);
        !text.empty())
      return text;
    return FirstConflict(destination, key, conditions, middle, last);
  }
  for (size_t i = first; i < last; ++i) {
    if (std::string text = CheckOneRow(destination, conditions[i]); !text.empty()) return text;
  }
  return std::string();
}

}  // namespace

bool IsNumericLiteral(const std::string& text) {
  size_t i = 0, end = text.size();
  while (i < end && IsBlank(text[i])) ++i;
  while (end > i && IsBlank(text[end - 1])) --end;
  if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0, points = 0;
  for (; i < end && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      ++points;
    } else {
      ++digits;
    }
  }
  if (digits == 0 || points > 1) return false;
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < end && IsDigit(text[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == end;
}

std::string KeyCondition(const std::vector<KeyColumn>& key, const KeyValues& values,
                         const std::string& table, std::string* condition) {
  condition->clear();
  for (size_t i = 0; i < key.size(); ++i) {
    if (i > 0) *condition += " AND ";
    *condition += key[i].name;
    *condition += '=';
    if (IsNumberType(key[i].type)) {
      // Pasted unquoted, so it must be a number and nothing else.
      if (!IsNumericLiteral(values[i]))
        return Format(kNotNumber, table.c_str(), key[i].name.c_str(), values[i].c_str());
      *condition += values[i];
    } else {
      *condition += '\'';
      *condition += DoubleQuotes(values[i]);
      *condition += '\'';
    }
  }
  return std::string();
}

std::string CheckKeyConflicts(const std::string& source, const std::string& destination) {
  {
    // A server table without rows cannot hold a conflicting key. One that cannot be opened is
    // reported by the upload.
    std::string sql = FormatV("select * from %s", destination.c_str());
    ODynaset rows;
    if (rows.Open(g_oraDb, sql.c_str()) == OFAILURE || rows.IsEOF()) return std::string();
  }
  std::vector<KeyColumn> key;
  std::vector<KeyValues> allValues;
  try {
    if (std::string text = ReadKeyColumns(source, &key); !text.empty()) return text;
    if (key.empty()) return Format(kNoKeyRecorded, source.c_str(), destination.c_str());
    allValues = ReadKeyValues(source, key);
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  // The rows go to the server a batch at a time, in source order. A value that cannot be
  // compared ends the check, but only after the rows before it were asked about.
  // One IN list per query; OR-ed conditions of several columns are held to the same count.
  const size_t keysPerQuery =
      std::min<size_t>(kMostKeysPerQuery, static_cast<size_t>(g_oraDb.GetMaxInListValues()));
  for (size_t next = 0; next < allValues.size();) {
    std::vector<std::string> conditions;
    std::string refusal;
    size_t bytes = 0;
    while (next < allValues.size() && conditions.size() < keysPerQuery && bytes < kQueryBytes) {
      std::string condition;
      refusal = KeyCondition(key, allValues[next], source, &condition);
      if (!refusal.empty()) break;
      bytes += condition.size();
      conditions.push_back(std::move(condition));
      ++next;
    }
    if (std::string text = FirstConflict(destination, key, conditions, 0, conditions.size());
        !text.empty())
      return text;
    if (!refusal.empty()) return refusal;
  }
  return std::string();
}

}  // namespace travik
