// The module-wide objects, alive from load to unload.
#pragma once

#include "platform/dao/dao.h"
#include "platform/oracle/oracle.h"

namespace travik {

extern ODatabase g_oraDb;  // the server connection
extern CDaoDatabase g_mdb;  // the open transfer file

}  // namespace travik
