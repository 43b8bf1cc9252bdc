// The sanitizer run of the suite sets TRAVIK_LIGHT: heavy data sizes and memory peaks (which
// the sanitizers' own bookkeeping distorts) belong to the plain run.
#pragma once

#include <cstdlib>
#include <cstring>

namespace travik::test {

inline bool LightRun() {
  const char* light = std::getenv("TRAVIK_LIGHT");
  return light != nullptr && std::strcmp(light, "1") == 0;
}

}  // namespace travik::test
