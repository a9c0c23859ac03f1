// RecordWalk: a loop over the records of a table server that a damaged index cannot hold.
//
// The walk goes on while the server is not at its end; it stops at a skip that fails (the
// pointer then stays where it was, so a loop on EoF() alone would never end) and after more
// steps than the table has records (counted anew when the bound is reached, so that records
// other work areas append meanwhile still count). A tag whose pages lead back into themselves
// can slow such a loop, never hang it.
//
//     for (RecordWalk walk(table, RecordWalk::FromTop); walk.more(); walk.next()) { ... }
//
// The body may move the pointer itself; the bound counts the walk's own steps.
#pragma once

#include <cstdint>

class dbBufferedServer;

class RecordWalk {
public:
    enum Start { FromHere, FromTop };
    explicit RecordWalk(dbBufferedServer& table, Start start = FromHere);

    bool more();  // not at the end, no skip failed, the bound not reached
    void next();  // one step (Skip(1))
    // Whether the walk stopped before the end of the table: a failed skip (ErrorText() tells)
    // or a bound reached.
    bool cutShort() const { return cutShort_; }

private:
    dbBufferedServer& table_;
    std::uint64_t steps_ = 0;
    std::uint64_t bound_ = 0;
    bool cutShort_ = false;
};
