// A small SQL tokenizer shared by the one-statement check and the DDL word rewrite. It knows
// enough of Oracle's and PostgreSQL's lexical rules to tell a word from text inside literals,
// quoted identifiers and comments; it does not parse SQL.
#pragma once

#include <string_view>
#include <vector>

namespace travik {

enum class TokenKind {
  kBlank,       // white space
  kComment,     // -- to end of line, or /* */ (nested, as PostgreSQL reads them)
  kWord,        // an unquoted identifier or key word
  kNumber,      // a numeric literal
  kQuotedName,  // "..."
  kLiteral,     // '...', E'...', $tag$...$tag$
  kSymbol,      // any other single character: ( ) , ; ...
};

struct SqlToken {
  TokenKind kind;
  std::string_view text;  // a view into the tokenized SQL
  size_t offset;
};

// The tokens of sql, in order; an unterminated literal, name or comment runs to the end.
std::vector<SqlToken> TokenizeSql(std::string_view sql);

// True when sql holds a second statement: a ';' outside literals, quoted names and comments
// that is followed by anything but blanks and comments.
bool HoldsSecondStatement(std::string_view sql);

// sql without a trailing ';' (and the blanks and comments around it), so that it can be
// wrapped in another statement.
std::string_view WithoutTrailingSemicolon(std::string_view sql);

// Case-insensitive comparison of ASCII words.
bool SameWord(std::string_view a, std::string_view b);

}  // namespace travik
