/*
 * Defines the client's message texts, which the code that throws passes to ClientError, through
 * Format where they hold conversions.
 */
#include "platform/oracle/client_messages.h"

namespace travik {

const Text936 kNotConnected("not connected to a server");
const Text936 kSecondStatement("refused: the SQL text holds more than one statement: %s");
const Text936 kDynasetNotOpen("the result set is not open");
const Text936 kNoCurrentRow("the result set has no current row");
const Text936 kNoSuchColumn("no column %s in the result set");
// Here and below, %d takes the zero-based index that the caller passed, not ODBC's column number,
// which starts at 1.
const Text936 kColumnAlreadyRead("column %d of the current row was passed over and cannot be read");
const Text936 kNotANumber("column %d: the value '%s' is not a number");
const Text936 kNotAnInsertSet(
    "rows can only be added to a result set of \"select * from <table>\": %s");
const Text936 kNoNewRecord("no new record: AddNewRecord was not called");
const Text936 kClaimHeld("the connection already holds an exclusive claim on %s");
const Text936 kChunkBehind("column %d: offset %ld is before the part already read (%ld)");

}  // namespace travik
