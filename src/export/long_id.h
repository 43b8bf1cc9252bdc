// The counter in the transfer file's longid that numbers carried long values.
#pragma once

#include <string>

namespace travik {

// The next value id (1 for an empty counter), stored back into longid. 0 when the counter
// cannot be read or written; failure then receives the engine's text when it is not null.
int NextLongId(std::string* failure = nullptr);

}  // namespace travik
