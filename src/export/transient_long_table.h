// The transient server table longinfo that holds the pieces of the one long value being
// carried. It has a fixed name in the connected user's schema.
#pragma once

#include <string>

namespace travik {

// The table has one fixed name in the user's schema, so another export under the same user may
// use it at the same time. Each value's whole trip through it (emptying it, writing the
// pieces, reading them back) and its final drop happen under a TransientLongTableClaim, so the
// second export waits and then goes on with a table of its own pieces only.
class TransientLongTableClaim {
 public:
  // Waits until no other connection holds the claim. Where the server needs the table to be
  // there to lock it, an absent table is created first.
  TransientLongTableClaim();
  ~TransientLongTableClaim();
  TransientLongTableClaim(const TransientLongTableClaim&) = delete;
  TransientLongTableClaim& operator=(const TransientLongTableClaim&) = delete;

  // Empty while the claim is held; otherwise why it could not be had.
  const std::string& failure() const { return failure_; }

 private:
  bool held_ = false;
  std::string failure_;
};

// Drops the table once no other export is carrying a value through it.
void DropTransientLongTable();
void CreateTransientLongTable();
// Removes the pieces filed under id, leaving the table there: created when it is absent (the
// first value of an export, or another export's end dropped it). A value's pieces are removed
// before it is split, which also clears any left there under its id by an export that
// stopped, and again once they are copied, so that between two values the table holds none.
// Under the claim.
void RemoveTransientPieces(int id);

// Empty when the schema has no table LONGINFO, or one with exactly the transient layout's
// columns, so that dropping it loses nothing of the user's. Otherwise the message that ends
// the export before anything is dropped.
std::string CheckTransientLongTable();

}  // namespace travik
