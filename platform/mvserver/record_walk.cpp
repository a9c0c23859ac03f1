/*
 * Steps through a table record by record and notes when the walk breaks off early, so callers can
 * tell a real end from a failed move.
 */
#include "platform/mvserver/record_walk.h"

#include "platform/mvserver/db_buffered_server.h"

RecordWalk::RecordWalk(dbBufferedServer& table, Start start) : table_(table) {
    if (start == FromTop && !table_.GoTop()) cutShort_ = true;
    bound_ = table_.RecCount();
}

bool RecordWalk::more() {
    if (cutShort_ || table_.EoF()) return false;
    // The table may have grown during the walk, so the count is read again before more steps than
    // records count as a break.
    if (steps_ > bound_) {
        bound_ = table_.RecCount();
        cutShort_ = steps_ > bound_;
    }
    return !cutShort_;
}

void RecordWalk::next() {
    ++steps_;
    if (!table_.Skip(1)) cutShort_ = true;
}
