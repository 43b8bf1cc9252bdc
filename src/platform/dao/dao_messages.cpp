/*
 * Defines the message templates for failures of the transfer-file client, from opening a file to
 * changing a table. Placeholders are filled by position, so their number, order and kind must
 * match the arguments at each use. The header has to be included here: without its extern
 * declarations these constants would be local to this file.
 */
#include "platform/dao/dao_messages.h"

namespace travik {

const Text936 kDaoNotOpen("没有打开的传输文件");
const Text936 kDaoEmptyPath("传输文件的文件名为空");
const Text936 kDaoFileMissing("打不开文件%s：文件不存在");
const Text936 kDaoNotRegularFile("打不开文件%s：不是普通文件");
const Text936 kDaoFileEmpty("打不开文件%s：文件是空的，不是SQLite数据库文件");
const Text936 kDaoNotSqliteFile("打不开文件%s：不是SQLite数据库文件");
// After the path come the expected size, then the actual one, both passed as text.
const Text936 kDaoFileTruncated("打不开文件%s：文件不完整（应有%s字节，只有%s字节）");
const Text936 kDaoOpenFailed("打不开文件%s：%s");
const Text936 kDaoCreateExists("不能创建文件%s：文件已存在");
const Text936 kDaoCreateFailed("不能创建文件%s：%s");
const Text936 kDaoPathNotConvertible("文件名%s不能转换为UTF-8：%s");
const Text936 kDaoSqlNotConvertible("SQL文本不能转换为UTF-8（%s）：%s");
const Text936 kDaoSqlTwoStatements("SQL文本含有不止一条语句（%s）");
const Text936 kDaoSqlFailed("SQL语句执行失败（%s）：%s");
const Text936 kDaoCommitFailed("传输文件的写入提交失败：%s");
const Text936 kDaoScopeLost("引擎撤销了本次调用在传输文件中的写入：%s");
const Text936 kDaoNoCurrentRow("记录集没有当前记录（%s）");
const Text936 kDaoNoSuchField("记录集没有字段%s（%s）");
const Text936 kDaoFieldIndex("字段序号%d超出范围（%s）");
const Text936 kDaoTableDefIndex("表定义序号%d超出范围");
const Text936 kDaoNotUpdatable("记录集不能添加记录，它不是单个表的查询（%s）");
const Text936 kDaoNoNewRow("没有用AddNew开始的新记录（%s）");
const Text936 kDaoInsertFailed("向表%s添加记录失败：%s");
const Text936 kDaoValueNotConvertible("字段%s的值不能转换：%s");
// The length is counted in characters: 12 characters in a field of 10 puts 12 first, then 10.
const Text936 kDaoTextTooLong("字段%s的文本有%d个字符，超过字段长度%d：%s");
const Text936 kDaoNotOfType("字段%s的值%s不是%s");
const Text936 kDaoOutOfRange("字段%s的值%s超出%s的范围");
const Text936 kDaoNoSuchTable("传输文件中没有表%s");
const Text936 kDaoTableDefNotOpen("表定义没有打开");
const Text936 kDaoUnknownFieldType("字段%s的类型%d不是可用的字段类型");
const Text936 kDaoAppendFailed("创建表%s失败：%s");
const Text936 kDaoAddFieldFailed("给表%s添加字段%s失败：%s");
const Text936 kDaoDropFailed("删除表%s失败：%s");
const Text936 kDaoEngineFailed("%s失败：%s");

}  // namespace travik
