// The inner state of ODatabase, shared with the dynasets opened on it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/oracle/connection.h"
#include "platform/oracle/oracle.h"

namespace travik {

struct ODatabase::Impl {
  std::shared_ptr<Connection> connection;
  std::string error;
  std::optional<ExclusiveClaim> claim;  // held by BeginExclusive until EndExclusive
  void Fail(const ClientError& e);
};

}  // namespace travik
