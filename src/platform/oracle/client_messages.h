// The client's own messages.
#pragma once

#include "platform/host/text936.h"

namespace travik {

extern const Text936 kNotConnected;
extern const Text936 kSecondStatement;
extern const Text936 kDynasetNotOpen;
extern const Text936 kNoCurrentRow;
// Takes text even for a column given by index: RequireIndex passes the number as a string, and
// IndexOf passes the name that was not found.
extern const Text936 kNoSuchColumn;
extern const Text936 kColumnAlreadyRead;
extern const Text936 kNotANumber;
extern const Text936 kNotAnInsertSet;
extern const Text936 kNoNewRecord;
extern const Text936 kChunkBehind;
extern const Text936 kClaimHeld;

}  // namespace travik
