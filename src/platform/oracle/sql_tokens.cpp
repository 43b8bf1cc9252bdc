/*
 * Cuts SQL text into tokens in one left-to-right scan and answers questions about statements from
 * the result. TokenizeSql picks a kind from the first characters of each token and leaves quoted
 * runs, dollar quotes and block comments to helpers that work out where they end. The tokens cover
 * the text without gaps, blanks and comments included, so callers skip those two kinds themselves.
 * Token texts are views, so the SQL buffer must outlive them.
 */
#include "platform/oracle/sql_tokens.h"

#include <cctype>

namespace travik {
namespace {

bool IsWordStart(unsigned char c) {
  return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool IsWordChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

// End of a quoted run that starts at pos (on the opening quote); a doubled quote stays inside.
size_t EndOfQuoted(std::string_view sql, size_t pos, char quote, bool backslashEscapes) {
  size_t i = pos + 1;
  while (i < sql.size()) {
    if (backslashEscapes && sql[i] == '\\') {
      // Steps over the escaped character too, so \' does not close the run. After a final
      // backslash i passes the end; the loop test catches that and the size is returned.
      i += 2;
      continue;
    }
    if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

// A PostgreSQL dollar quote tag ($$ or $name$) at pos, or 0 when there is none.
size_t DollarTagLength(std::string_view sql, size_t pos) {
  size_t i = pos + 1;
  if (i < sql.size() && IsWordStart(sql[i]) && sql[i] != '$') {
    while (i < sql.size() && IsWordChar(sql[i]) && sql[i] != '$') ++i;
  }
  // The length counts both dollar signs: $$ gives 2 and $body$ gives 6. $1 gives 0, because a
  // digit cannot start a tag, so a numbered parameter is not taken for a literal.
  if (i < sql.size() && sql[i] == '$') return i + 1 - pos;
  return 0;
}

size_t EndOfBlockComment(std::string_view sql, size_t pos) {
  int depth = 0;
  size_t i = pos;
  while (i + 1 < sql.size()) {
    if (sql[i] == '/' && sql[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (sql[i] == '*' && sql[i + 1] == '/') {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return sql.size();
}

}  // namespace

std::vector<SqlToken> TokenizeSql(std::string_view sql) {
  std::vector<SqlToken> tokens;
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = sql[i];
    size_t end = i + 1;
    TokenKind kind = TokenKind::kSymbol;
    if (std::isspace(c)) {
      kind = TokenKind::kBlank;
      while (end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end]))) ++end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      kind = TokenKind::kComment;
      end = sql.find('\n', i);
      end = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      kind = TokenKind::kComment;
      end = EndOfBlockComment(sql, i);
    } else if (c == '\'') {
      kind = TokenKind::kLiteral;
      end = EndOfQuoted(sql, i, '\'', false);
    } else if (c == '"') {
      kind = TokenKind::kQuotedName;
      end = EndOfQuoted(sql, i, '"', false);
    } else if ((c == 'e' || c == 'E') && i + 1 < sql.size() && sql[i + 1] == '\'' &&
               (i == 0 || !IsWordChar(sql[i - 1]))) {
      // PostgreSQL's escape string: a backslash escapes the next character, quotes included.
      kind = TokenKind::kLiteral;
      // Starts at the quote after the E. This branch must precede the word branch, which would
      // take the E as a word and leave the literal to be read without backslash escapes.
      end = EndOfQuoted(sql, i + 1, '\'', true);
    } else if (c == '$' && DollarTagLength(sql, i) > 0) {
      kind = TokenKind::kLiteral;
      const size_t tagLength = DollarTagLength(sql, i);
      const size_t close = sql.find(sql.substr(i, tagLength), i + tagLength);
      end = close == std::string_view::npos ? sql.size() : close + tagLength;
    } else if (IsWordStart(c)) {
      kind = TokenKind::kWord;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
    } else if (std::isdigit(c)) {
      kind = TokenKind::kNumber;
      // Letters and dots are taken in, so 1.5e3 is one token, but a sign is not: 1e-5 becomes 1e,
      // - and 5.
      while (end < sql.size() &&
             (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '.'))
        ++end;
    }
    tokens.push_back({kind, sql.substr(i, end - i), i});
    i = end;
  }
  return tokens;
}

bool HoldsSecondStatement(std::string_view sql) {
  bool afterSemicolon = false;
  for (const SqlToken& token : TokenizeSql(sql)) {
    if (token.kind == TokenKind::kBlank || token.kind == TokenKind::kComment) continue;
    // Any significant token counts, even another semicolon, so "a;;" is true while "a; -- done" is
    // false.
    if (afterSemicolon) return true;
    if (token.kind == TokenKind::kSymbol && token.text == ";") afterSemicolon = true;
  }
  return false;
}

std::string_view WithoutTrailingSemicolon(std::string_view sql) {
  size_t end = 0;
  for (const SqlToken& token : TokenizeSql(sql)) {
    if (token.kind == TokenKind::kBlank || token.kind == TokenKind::kComment) continue;
    // Stops at the first semicolon, so "a; b" yields "a"; a caller that must not lose the rest
    // checks HoldsSecondStatement first. Leading blanks and comments stay, since the result starts
    // at offset 0.
    if (token.kind == TokenKind::kSymbol && token.text == ";") break;
    end = token.offset + token.text.size();
  }
  return sql.substr(0, end);
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace travik
