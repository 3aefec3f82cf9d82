#pragma once
// Narrowing the listed messages of an owner: rows that do not match are hidden, not removed, so row
// numbers and every documented operation on the grid keep their meaning.

#include "store/MessageMatcher.h"

#include <vector>

namespace dw {

class TableGrid;

// A row source that tells which of its rows match (in the store), without their cells being read.
class MatchingRows {
public:
    virtual ~MatchingRows() = default;
    // By position in the source.
    virtual std::vector<bool> matching(const MessageCriteria& criteria) = 0;
};

struct FilterCount {
    int shown = 0;
    int total = 0;
};

// Shows the message rows that match and hides the others. When the current row gets hidden, the
// first row still shown becomes current (none when no row is shown), so the operations that read the
// current row never work on a row the user cannot see.
FilterCount applyMessageFilter(TableGrid& gridMessages, const MessageCriteria& criteria);

} // namespace dw
