#include "frame/library_locale.h"

namespace travik {
namespace {

// Made once and kept for the life of the process; null when it cannot be made, and then the
// library runs under whatever locale the thread has.
locale_t LibraryLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The locale the host had when the outermost call into the library began.
thread_local int t_depth = 0;
thread_local locale_t t_hostLocale = LC_GLOBAL_LOCALE;

}  // namespace

LibraryLocaleGuard::LibraryLocaleGuard() {
  const locale_t c = LibraryLocale();
  if (c == nullptr) return;
  previous_ = uselocale(c);
  if (t_depth++ == 0) t_hostLocale = previous_;
}

LibraryLocaleGuard::~LibraryLocaleGuard() {
  if (previous_ == nullptr) return;
  --t_depth;
  uselocale(previous_);
}

HostLocaleScope::HostLocaleScope() {
  if (t_depth == 0) return;
  previous_ = uselocale(t_hostLocale);
}

HostLocaleScope::~HostLocaleScope() {
  if (previous_ != nullptr) uselocale(previous_);
}

}  // namespace travik
