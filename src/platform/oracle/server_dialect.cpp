#include "platform/oracle/server_dialect.h"

#include <sql.h>
#include <sqlext.h>

#include "platform/oracle/sql_tokens.h"

namespace travik {

ServerKind ServerKindOf(std::string_view dbmsName) {
  if (dbmsName.find("PostgreSQL") != std::string_view::npos) return ServerKind::kPostgreSql;
  if (dbmsName.find("Oracle") != std::string_view::npos) return ServerKind::kOracle;
  return ServerKind::kOther;
}

std::string DriverOptions() {
  // psqlODBC: no declare/fetch mode (the client declares its own cursors, see UsesHoldCursor);
  // server-side prepare, so that a prepared query describes its columns without running;
  // sizes that describe every varchar as a varchar (psqlODBC reports one wider than
  // MaxVarcharSize as a long varchar, which would read as LONG) and leave no limit on a text
  // (the client reads values whole with SQLGetData); text as a long varchar; bytea as binary.
  // An error inside a transaction rolls the transaction back (Protocol 7.4-1): the client
  // undoes a failed batch of rows whole anyway, and the statement-level default would wrap
  // every statement of a batch in a SAVEPOINT of its own. Other drivers ignore keys they do
  // not know.
  return "UseDeclareFetch=0;UseServerSidePrepare=1;MaxVarcharSize=65535;MaxLongVarcharSize="
         "1073741823;"
         "TextAsLongVarchar=1;UnknownsAsLongVarchar=0;ByteaAsLongVarBinary=1;Protocol=7.4-1;";
}

std::vector<std::string> SessionSetup(ServerKind kind) {
  switch (kind) {
    case ServerKind::kPostgreSql:
      return {
          // Server text arrives and leaves as code page 936 bytes, unchanged.
          "set client_encoding to 'GBK'",
          // Dates read as YYYY-MM-DD HH24:MI:SS text.
          "set datestyle to 'ISO, YMD'",
          // The catalogue views (tab, user_tab_columns, ...) are found on the search path,
          // after the user's own schemas, so that new tables still land in the current one.
          "select set_config('search_path', current_setting('search_path') || ', oracle', "
          "false)",
      };
    case ServerKind::kOracle:
      return {"alter session set NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'"};
    case ServerKind::kOther:
      return {};
  }
  return {};
}

bool UsesHoldCursor(ServerKind kind) {
  return kind == ServerKind::kPostgreSql;
}

const char* BinaryParameterMarker(ServerKind kind) {
  return kind == ServerKind::kPostgreSql ? "?::bytea" : "?";
}

int BinaryParameterType(ServerKind kind) {
  return kind == ServerKind::kPostgreSql ? SQL_VARBINARY : SQL_LONGVARBINARY;
}

size_t RowsPerInsert(ServerKind kind, size_t columns) {
  if (kind != ServerKind::kPostgreSql) return 1;
  constexpr size_t kMostRows = 1000;
  // psqlODBC drops the connection when it prepares a statement of many thousand parameters
  // (seen: 7 200 prepared, 8 010 did not), far below the server's own limit of 65 535.
  constexpr size_t kMostParameters = 4000;
  const size_t rows = kMostParameters / (columns ? columns : 1);
  return rows < 1 ? 1 : (rows > kMostRows ? kMostRows : rows);
}

long MaxInListValues(ServerKind kind) {
  return kind == ServerKind::kPostgreSql ? 100000 : 1000;
}

ExclusiveClaim ExclusiveClaimOf(ServerKind kind, std::string_view name) {
  std::string quoted;
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  if (kind == ServerKind::kPostgreSql) {
    // The first key marks the claims of this client among the session's advisory locks.
    const std::string key =
        "1414681419, hashtext(coalesce(current_schema(), '') || '.' || upper('" + quoted + "'))";
    return {"select pg_advisory_lock(" + key + ")", "select pg_advisory_unlock(" + key + ")",
            false};
  }
  return {"lock table " + std::string(name) + " in exclusive mode", std::string(), true};
}

namespace {

bool IsWord(const SqlToken* t, std::string_view word) {
  return t != nullptr && t->kind == TokenKind::kWord && SameWord(t->text, word);
}

bool IsSymbol(const SqlToken* t, char c) {
  return t != nullptr && t->kind == TokenKind::kSymbol && t->text.size() == 1 && t->text[0] == c;
}

}  // namespace

std::string RewriteCreateTableTypes(std::string_view sql) {
  const std::vector<SqlToken> all = TokenizeSql(sql);
  std::vector<size_t> sig;  // indexes of the significant tokens
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].kind != TokenKind::kBlank && all[i].kind != TokenKind::kComment) sig.push_back(i);
  }
  auto at = [&](size_t k) -> const SqlToken* { return k < sig.size() ? &all[sig[k]] : nullptr; };
  if (!IsWord(at(0), "create") || !IsWord(at(1), "table")) return std::string(sql);

  std::string out;
  size_t copied = 0;  // offset in sql up to which the text has been copied
  auto replace = [&](size_t firstSig, size_t lastSig, std::string_view with) {
    out.append(sql.substr(copied, all[sig[firstSig]].offset - copied));
    out.append(with);
    copied = all[sig[lastSig]].offset + all[sig[lastSig]].text.size();
  };
  // The text of a "(n)" or "(p,s)" size at significant index k, and the index after it.
  auto sizeAt = [&](size_t k, std::string* size) -> size_t {
    if (!IsSymbol(at(k), '(')) return k;
    size_t j = k + 1;
    std::string text = "(";
    while (at(j) != nullptr && !IsSymbol(at(j), ')')) {
      if (at(j)->kind != TokenKind::kNumber && !IsSymbol(at(j), ',')) return k;
      text.append(at(j)->text);
      ++j;
    }
    if (at(j) == nullptr) return k;
    *size = text + ")";
    return j + 1;
  };

  for (size_t k = 2; k < sig.size(); ++k) {
    const SqlToken* t = at(k);
    if (t->kind != TokenKind::kWord) continue;
    // A type word stands right after a column name; a word after "(" or "," is a name.
    const SqlToken* before = at(k - 1);
    if (before == nullptr ||
        (before->kind != TokenKind::kWord && before->kind != TokenKind::kQuotedName))
      continue;
    std::string size;
    const size_t afterSize = sizeAt(k + 1, &size);
    const size_t last = afterSize - 1;  // last significant token of the type
    const std::string_view w = t->text;
    if (SameWord(w, "varchar2") || SameWord(w, "varchar") || SameWord(w, "nvarchar2")) {
      if (!size.empty()) replace(k, last, "varchar" + size);
    } else if (SameWord(w, "char") || SameWord(w, "nchar")) {
      replace(k, last, "char" + size);
    } else if (SameWord(w, "number")) {
      replace(k, last, "numeric" + size);
    } else if (SameWord(w, "integer")) {
      replace(k, k, "numeric(38,0)");
    } else if (SameWord(w, "float")) {
      replace(k, last, "double precision");
    } else if (SameWord(w, "date") || SameWord(w, "datetime")) {
      replace(k, k, "oracle.\"DATE\"");
    } else if (SameWord(w, "long")) {
      if (IsWord(at(k + 1), "raw")) {
        replace(k, k + 1, "oracle.\"LONG RAW\"");
        ++k;
      } else {
        replace(k, k, "oracle.\"LONG\"");
      }
    } else if (SameWord(w, "raw")) {
      // The RAW domain has no length of its own: bytea takes any length.
      replace(k, last, "oracle.\"RAW\"");
    } else if (SameWord(w, "clob")) {
      replace(k, k, "oracle.\"CLOB\"");
    } else if (SameWord(w, "blob")) {
      replace(k, k, "oracle.\"BLOB\"");
    }
  }
  out.append(sql.substr(copied));
  return out;
}

std::string RewriteForServer(ServerKind kind, std::string_view sql) {
  if (kind != ServerKind::kPostgreSql) return std::string(sql);
  return RewriteCreateTableTypes(sql);
}

}  // namespace travik
