/*
 * Holds the texts OpenMdb shows or returns; the last three are appended after the engine's error
 * text.
 */
#include "mdb/mdb_messages.h"

namespace travik {

const Text936 kMdbEmptyPath("文件名不能为空!");
const Text936 kMdbAskCreate("打不开文件%s，要创建一个新的吗");
const Text936 kMdbNoSuchFile("没有该文件!");
const Text936 kMdbWhileTableInfo("在创建tableinfo时。");
const Text936 kMdbWhileTablePk("在创建tablepk时。");
const Text936 kMdbWhileLongInfo("在创建longinfo时。");

}  // namespace travik
