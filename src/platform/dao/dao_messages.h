// The transfer-file client's own messages (code page 936). Each names what failed; the
// engine's text, where there is one, follows.
#pragma once

#include "platform/host/text936.h"

namespace travik {

extern const Text936 kDaoNotOpen;
extern const Text936 kDaoEmptyPath;
// This and the next four tell apart causes that can be named without the engine; kDaoOpenFailed
// carries the engine's text for other failures.
extern const Text936 kDaoFileMissing;
extern const Text936 kDaoNotRegularFile;
extern const Text936 kDaoFileEmpty;
extern const Text936 kDaoNotSqliteFile;
extern const Text936 kDaoFileTruncated;
extern const Text936 kDaoOpenFailed;
extern const Text936 kDaoCreateExists;
extern const Text936 kDaoCreateFailed;
extern const Text936 kDaoPathNotConvertible;
extern const Text936 kDaoSqlNotConvertible;
extern const Text936 kDaoSqlTwoStatements;
extern const Text936 kDaoSqlFailed;
extern const Text936 kDaoCommitFailed;
// Differs from kDaoCommitFailed: here the engine has undone the writes of the current call, rather
// than failing at the commit itself.
extern const Text936 kDaoScopeLost;
extern const Text936 kDaoNoCurrentRow;
extern const Text936 kDaoNoSuchField;
extern const Text936 kDaoFieldIndex;
extern const Text936 kDaoTableDefIndex;
// Adding a row needs a single table as its target, so a query over several tables gets this
// message.
extern const Text936 kDaoNotUpdatable;
extern const Text936 kDaoNoNewRow;
extern const Text936 kDaoInsertFailed;
extern const Text936 kDaoValueNotConvertible;
extern const Text936 kDaoTextTooLong;
// Used for a value that does not read as the field's type; kDaoOutOfRange is for one beyond that
// type's range.
extern const Text936 kDaoNotOfType;
extern const Text936 kDaoOutOfRange;
extern const Text936 kDaoNoSuchTable;
extern const Text936 kDaoTableDefNotOpen;
extern const Text936 kDaoUnknownFieldType;
extern const Text936 kDaoAppendFailed;
extern const Text936 kDaoAddFieldFailed;
extern const Text936 kDaoDropFailed;
extern const Text936 kDaoEngineFailed;

}  // namespace travik
