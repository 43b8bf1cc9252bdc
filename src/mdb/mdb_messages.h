// Messages of the transfer-file exports.
#pragma once

#include "platform/host/text936.h"

namespace travik {

extern const Text936 kMdbEmptyPath;
extern const Text936 kMdbAskCreate;
extern const Text936 kMdbNoSuchFile;
extern const Text936 kMdbWhileTableInfo;
extern const Text936 kMdbWhileTablePk;
extern const Text936 kMdbWhileLongInfo;

}  // namespace travik
