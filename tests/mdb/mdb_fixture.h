// A temporary folder, a scripted answer to the Yes/No question, and g_mdb closed after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/globals.h"
#include "mdb/transfer_file.h"
#include "platform/dao/dao.h"
#include "platform/host/codepage.h"
#include "platform/host/message_box.h"

namespace travik {

// Gives the transfer file tests a fresh folder, a conversion of expected texts to code page 936,
// and control over the question that OpenMdb asks. Message boxes go to Answer, which records the
// text and returns answer_, so a test sets the reply before the call and inspects questions_ after
// it. The open file is the global g_mdb, which is why it is closed after each test.
inline std::string G(const char* utf8) {
  return Utf8ToCp936(utf8);
}

class MdbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/travik_mdb_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SetMessageBoxHandler(&MdbTest::Answer, this);
  }
  void TearDown() override {
    // The file is closed before its folder is deleted.
    CloseMdb();
    SetMessageBoxHandler(nullptr, nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A file with exactly the given bookkeeping tables, made through OpenMdb and then pruned.
  std::string FileWith(const char* name, std::initializer_list<const char*> dropped) {
    // The file does not exist yet, so the answer must be Yes. It stays Yes afterwards, while the
    // recorded question is cleared and the file is closed.
    const std::string path = Path(name);
    answer_ = IDYES;
    EXPECT_EQ(OpenMdb(path), "");
    for (const char* table : dropped) g_mdb.DeleteTableDef(table);
    CloseMdb();
    questions_.clear();
    return path;
  }

  std::vector<std::string> Tables() {
    std::vector<std::string> names;
    const short n = g_mdb.GetTableDefCount();
    for (short i = 0; i < n; ++i) {
      CDaoTableDefInfo info;
      g_mdb.GetTableDefInfo(i, info);
      names.push_back(info.m_strName);
    }
    return names;
  }

  // Static, because the handler is a plain function; the test object comes in through context.
  static int Answer(void* context, const char* text, unsigned type) {
    auto* self = static_cast<MdbTest*>(context);
    self->questions_.push_back(text);
    EXPECT_EQ(type, MB_YESNO);
    return self->answer_;
  }

  std::filesystem::path dir_;
  int answer_ = IDNO;
  std::vector<std::string> questions_;
};

}  // namespace travik
