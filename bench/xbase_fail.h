// How xbase_bench stops: a failed call or a wrong count ends the run with exit code 2 and a
// line saying what failed, so that the smoke run (scripts/bench_smoke.sh) fails on it.
#pragma once

#include "platform/base/result.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace xbench {

[[noreturn]] inline void die(const std::string& what) {
    std::fprintf(stderr, "xbase_bench: %s\n", what.c_str());
    std::exit(2);
}
inline void check(const platform::Status& s, const char* what) {
    if (!s.ok()) die(std::string(what) + ": " + s.message().toStdString());
}
template <typename T>
T take(platform::Result<T> r, const char* what) {
    if (!r.ok()) die(std::string(what) + ": " + r.status().message().toStdString());
    return std::move(r).value();
}

}  // namespace xbench
