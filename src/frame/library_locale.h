// The C library's locale inside the library. A host may switch its C library to the user's
// locale (setlocale(LC_ALL, "") with a Turkish or German LANG); inside a call everything the
// library, the ODBC driver manager and the driver do with text (keyword matching in connection
// strings, letter case, number text) must then still read as in the "C" locale: in tr_TR,
// "Driver" and "DRIVER" are different words, and in de_DE "1.5" is not a number. As the
// module-state switch did on Windows, each export makes the library's own locale current for
// the calling thread and gives the caller's back on return; a handler of the host's runs under
// the host's locale.
#pragma once

#include <locale.h>

namespace travik {

// Makes the "C" locale current for the calling thread while it lives. Nests.
class LibraryLocaleGuard {
 public:
  LibraryLocaleGuard();
  ~LibraryLocaleGuard();
  LibraryLocaleGuard(const LibraryLocaleGuard&) = delete;
  LibraryLocaleGuard& operator=(const LibraryLocaleGuard&) = delete;

 private:
  locale_t previous_ = nullptr;  // null: nothing was switched
};

// Makes the host's locale current again while it lives, around a call of a host's handler
// from inside the library. Outside a call it does nothing.
class HostLocaleScope {
 public:
  HostLocaleScope();
  ~HostLocaleScope();
  HostLocaleScope(const HostLocaleScope&) = delete;
  HostLocaleScope& operator=(const HostLocaleScope&) = delete;

 private:
  locale_t previous_ = nullptr;
};

}  // namespace travik
