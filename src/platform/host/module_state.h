// On Windows each export of an MFC regular DLL made the library's own module state current for
// the call. On Linux there is no module state to switch; the guard is kept so that every export
// reads alike and names the step.
#pragma once

namespace travik {

class ModuleStateGuard {
 public:
  // User-provided, so that a guard that is only constructed is not an unused variable.
  ModuleStateGuard() {}
  ~ModuleStateGuard() {}
  ModuleStateGuard(const ModuleStateGuard&) = delete;
  ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;
};

}  // namespace travik
