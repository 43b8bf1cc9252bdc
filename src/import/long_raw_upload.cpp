#include "import/long_raw_upload.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "export/hex_piece.h"
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "platform/host/message_box.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kBadPairLength("编码出错!");
const Text936 kBadDigit("解码出错!");
const Text936 kAppendFailed("增加travik类型字段时出错!");
const Text936 kPiecesUnreadable("读取表%s的长字段%s的分段(longid=%s)时出错，该行没有写入:");

// The four binary digits of each nibble, most significant first.
constexpr const char* kNibbleBits[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                         "0110", "0111", "1000", "1001", "1010", "1011",
                                         "1100", "1101", "1110", "1111"};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value id of idText: an optional sign and decimal digits, blanks around them ignored.
bool ParseLongId(const std::string& idText, int64_t* id) {
  size_t begin = 0, end = idText.size();
  while (begin < end && IsBlank(idText[begin])) ++begin;
  while (end > begin && IsBlank(idText[end - 1])) --end;
  if (begin < end && idText[begin] == '+') ++begin;  // from_chars takes only '-'
  if (begin == end) return false;
  const char* first = idText.data() + begin;
  const char* last = idText.data() + end;
  auto [ptr, ec] = std::from_chars(first, last, *id);
  return ec == std::errc() && ptr == last;
}

}  // namespace

unsigned char HexPairToByte(const std::string& pair) {
  std::string text = pair;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (text.size() != 2) {
    AfxMessageBox(kBadPairLength, MB_OK, 0);
    return 0x30;
  }
  std::string bits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      bits += kNibbleBits[c - '0'];
    } else if (c >= 'A' && c <= 'F') {
      bits += kNibbleBits[c - 'A' + 10];
    } else {
      AfxMessageBox(kBadDigit, MB_OK, 0);
    }
  }
  unsigned value = 0;
  for (char bit : bits) value = value * 2 + (bit == '1' ? 1 : 0);
  return static_cast<unsigned char>(value);
}

bool ReadLongPieces(const std::string& idText, const PieceSink& sink) {
  int64_t id = 0;
  if (!ParseLongId(idText, &id)) return true;
  std::string sql =
      FormatV("select piececontent from longinfo where longid=%lld order by pieceorder",
              static_cast<long long>(id));
  CDaoRecordset pieces(&g_mdb);
  pieces.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
  for (; !pieces.IsEOF(); pieces.MoveNext()) {
    COleVariant content = pieces.GetFieldValue(0);
    // A null piece is an empty one.
    if (!sink(content.vt == VT_BSTR ? content.strVal : std::string())) return false;
  }
  pieces.Close();
  return true;
}

std::string UploadLongValue(ODynaset& rows, const std::string& longColumn,
                            const std::string& idText, const std::string& table) {
  // A piece of PIECE_BYTES bytes has twice as many digits; a longer one goes in several chunks.
  constexpr size_t kDigitsPerChunk = 2 * PIECE_BYTES;
  unsigned char chunk[PIECE_BYTES];
  const PieceSink appendPiece = [&](const std::string& piece) {
    size_t offset = 0;
    do {
      size_t digits = std::min(kDigitsPerChunk, piece.size() - offset);
      for (size_t k = 0; 2 * k < digits; ++k) {
        // The last digit of an odd piece pairs with the character of code 0.
        char second = 2 * k + 1 < digits ? piece[offset + 2 * k + 1] : '\0';
        chunk[k] = HexPairToByte(std::string{piece[offset + 2 * k], second});
      }
      auto count = static_cast<unsigned short>(digits / 2);
      if (rows.AppendFieldChunk(longColumn.c_str(), chunk, count) == OFAILURE) return false;
      offset += digits;
    } while (offset < piece.size());
    return true;
  };
  try {
    if (!ReadLongPieces(idText, appendPiece)) return kAppendFailed.str();
  } catch (const CDaoException& e) {
    // Appending only what was read would store a cut value as if it were whole.
    return Format(kPiecesUnreadable, table.c_str(), longColumn.c_str(), idText.c_str()) +
           DaoErrorText(e);
  }
  return std::string();
}

}  // namespace travik
