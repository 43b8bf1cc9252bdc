// A host's view of the library: load it by file name and find the C interface by plain names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "travik.h"

namespace {

// Loads the library as a foreign program would, at run time and with its symbols kept local, and
// looks its functions up by name. The object holds the handle for the length of a test and closes
// it only if loading succeeded, so a pointer obtained from it must not be used after it is gone.
struct Library {
  void* handle = dlopen(TRAVIK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
};

TEST(HostLoading, FindsEveryExportByItsPlainName) {
  Library library;
  ASSERT_NE(library.handle, nullptr) << dlerror();
  // A C++ function would be found only under its mangled name, so these lookups depend on C
  // linkage.
  for (const char* name :
       {"OpenMdb", "CloseMdb", "ConnectOracle", "DisConnectOracle", "ExportTable", "ImportTable",
        "ImportAll", "GetTableNameofMdb", "ShowMe", "TravikSetMessageBoxHandler",
        "TravikSetProgressHandler"})
    EXPECT_NE(dlsym(library.handle, name), nullptr) << name;
  // Nothing of the inside is visible.
  EXPECT_EQ(dlsym(library.handle, "_ZN6travik13SetResultTextEPKc"), nullptr);
}

int Answer(void* context, const char* text, unsigned) {
  *static_cast<std::string*>(context) = text;
  return TRAVIK_IDOK;
}

TEST(HostLoading, CallsShowMeThroughTheLoadedLibrary) {
  Library library;
  ASSERT_NE(library.handle, nullptr) << dlerror();
  auto showMe = reinterpret_cast<const char* (*)(const char*)>(dlsym(library.handle, "ShowMe"));
  auto setHandler = reinterpret_cast<void (*)(TravikMessageBoxHandler, void*)>(
      dlsym(library.handle, "TravikSetMessageBoxHandler"));
  ASSERT_TRUE(showMe && setHandler);
  std::string shown;
  setHandler(Answer, &shown);
  EXPECT_STREQ(showMe("host"), "host This a test");
  EXPECT_EQ(shown, "host");
  // The handler holds the address of shown, so it is removed while that string still exists.
  setHandler(nullptr, nullptr);
}

}  // namespace
