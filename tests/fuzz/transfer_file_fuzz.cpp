// libFuzzer target over the read path of a transfer file (see transfer_file_input.h). The
// server is a throwaway cluster of the fuzzer's own with a database that nothing else uses.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/transfer_file_input.h"
#include "support/pg_server.h"
#include "travik.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::test::PgServer& server = travik::test::PgServer::Instance();
  server.CreateDatabase("travik_fuzz");
  const std::string connected =
      ::ConnectOracle(travik::test::PgServer::kUser, travik::test::PgServer::kPassword,
                      server.ConnectionString("travik_fuzz").c_str());
  if (!connected.empty()) {
    std::fprintf(stderr, "transfer_file_fuzz: cannot connect: %s\n", connected.c_str());
    std::abort();
  }
  char pattern[] = "/tmp/travik-fuzz-XXXXXX";
  g_path = std::string(mkdtemp(pattern)) + "/input.mdb";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  travik::fuzz::RunTransferFileInput(data, size, g_path);
  return 0;
}
