// The transient server table longinfo that holds the pieces of the one long value being
// carried. It has a fixed name in the connected user's schema.
#pragma once

#include <string>

namespace travik {

void DropTransientLongTable();
void CreateTransientLongTable();

// Empty when the schema has no table LONGINFO, or one with exactly the transient layout's
// columns, so that dropping it loses nothing of the user's. Otherwise the message that ends
// the export before anything is dropped.
std::string CheckTransientLongTable();

}  // namespace travik
