/*
 * Creates the bookkeeping tables of the transfer file from constant layouts. Each public creator
 * hands one or more layouts to CreateTables, which builds them in turn on the shared g_mdb and
 * turns a CDaoException into the returned text. g_mdb must already be open, since nothing here
 * opens it.
 */
#include "mdb/bookkeeping_tables.h"

#include <initializer_list>

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "platform/dao/dao.h"

namespace travik {
namespace {

struct FieldLayout {
  const char* name;
  short type;
  long size;
};

// The lists only refer to arrays that live as long as the constant they initialise, so keep
// layouts as namespace-scope constants and pass them by address.
struct TableLayout {
  const char* name;
  std::initializer_list<FieldLayout> fields;
  const char* indexName;
  std::initializer_list<const char*> indexFields;
};

const TableLayout kTableInfo{"tableinfo",
                           {{"tablename", dbText, 100},
                            {"colname", dbText, 100},
                            {"coltype", dbText, 20},
                            {"colno", dbLong, 4},
                            {"width", dbLong, 4},
                            {"scale", dbLong, 4},
                            {"precision", dbLong, 4}},
                           "tableinfo_idx",
                           {"tablename", "colno"}};

// A two-column key takes two rows with the same tablename and pkname, told apart by colno.
const TableLayout kTablePk{"tablepk",
                         {{"tablename", dbText, 100},
                          {"pkname", dbText, 100},
                          {"colno", dbLong, 4},
                          {"colname", dbText, 100}},
                         "tablepk_idx",
                         {"tablename", "pkname", "colno"}};

// Rows may share a longid as long as pieceorder differs, for example (7,1) and (7,2).
const TableLayout kLongInfo{
    "longinfo",
    {{"longid", dbLong, 4}, {"pieceorder", dbLong, 4}, {"piececontent", dbMemo, 0}},
    "longinfo_idx",
    {"longid", "pieceorder"}};

const TableLayout kLongId{"longid", {{"curid", dbLong, 4}}, nullptr, {}};

// Every bookkeeping index is the table's primary key: ascending fields, unique, required.
CDaoIndexInfo PrimaryIndex(const TableLayout& layout) {
  CDaoIndexInfo index;
  index.m_strName = layout.indexName;
  for (const char* field : layout.indexFields) index.m_fields.push_back({field, false});
  index.m_bPrimary = true;
  index.m_bUnique = true;
  index.m_bIgnoreNulls = false;
  index.m_bRequired = true;
  return index;
}

// Nothing reaches the file before Append, so a failure leaves no part of the table behind.
void Build(CDaoTableDef& def, const TableLayout& layout) {
  def.Create(layout.name, 0, nullptr, nullptr);
  for (const FieldLayout& field : layout.fields) def.CreateField(field.name, field.type, field.size, 0);
  // A null indexName, as in kLongId, means the table gets no index.
  if (layout.indexName) def.CreateIndex(PrimaryIndex(layout));
  def.Append();
  def.Close();
}

std::string CreateTables(std::initializer_list<const TableLayout*> layouts) {
  // One definition object serves every layout, which works because Build closes it before the next
  // Create.
  CDaoTableDef def(&g_mdb);
  try {
    for (const TableLayout* layout : layouts) Build(def, *layout);
  } catch (const CDaoException& e) {
    // The first failure ends the loop, so later layouts are not tried and tables already appended
    // stay.
    return DaoErrorText(e);
  }
  return std::string();
}

}  // namespace

std::string CreateTableInfo() {
  return CreateTables({&kTableInfo});
}
std::string CreateTablePk() {
  return CreateTables({&kTablePk});
}
std::string CreateLongInfo() {
  return CreateTables({&kLongInfo, &kLongId});
}

}  // namespace travik
