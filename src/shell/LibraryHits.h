#pragma once
// The hits of a find across every backup of the library, in the find window's list: each message
// once, with how many backups hold it and the first and last of them by backup date.

namespace dw {

struct AppContext;
struct MessageCriteria;
class TableGrid;

// Adds the columns of a find across backups after the list's own: "Backups", "First backup",
// "Last backup", and the entry numbers of those two (hidden).
void addLibraryHitColumns(TableGrid& hits);
// Shows or hides the columns added for a find across backups.
void showLibraryHitColumns(TableGrid& hits, bool shown);
// Lists the hits of every backup of the library, each column filled from the field of its key;
// returns how many. Throws Failure when the library cannot be read.
int fillLibraryHits(TableGrid& hits, const AppContext& ctx, const MessageCriteria& criteria);

} // namespace dw
