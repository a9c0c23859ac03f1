// Runs a few independent blocking jobs (fdatasync of a table's files) at the same time
// (internal).
//
// A commit makes the table, memo and index files durable; their syncs do not depend on each
// other, and run one after another they cost the sum of the waits for the disk. runTogether()
// runs the first job in the calling thread and the others on worker threads the process keeps
// for this (started on first use, at most kMaxHelpers), and returns when all are done: the
// first failure, else success. Jobs must not touch what the caller or another job uses.
#pragma once

#include "platform/base/result.h"

#include <functional>
#include <vector>

namespace platform::xbase {

inline constexpr int kMaxHelpers = 3;

Status runTogether(const std::vector<std::function<Status()>>& jobs);

}  // namespace platform::xbase
