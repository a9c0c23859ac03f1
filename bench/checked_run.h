// The run of a benchmark program's cases that fails when a case reported an error.
//
// A case calls state.SkipWithError() when a count does not match what it made (rows found,
// tree nodes, features exported) or a call failed; Google Benchmark prints such a case and
// goes on, and the program would still end with 0. runCheckedBenchmarks() prints through the
// console reporter as before and answers 1 when any case reported an error, so that CI's smoke
// run (scripts/bench_smoke.sh) fails on it as on a crash.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class CheckingReporter : public benchmark::ConsoleReporter {
public:
    CheckingReporter()
        : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                           : benchmark::ConsoleReporter::OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) errors_.push_back(run.benchmark_name() + ": " + run.error_message);
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    // Prints the cases that reported an error; true when there was none.
    bool passed() const {
        for (const std::string& e : errors_) std::fprintf(stderr, "benchmark failed: %s\n", e.c_str());
        return errors_.empty();
    }

private:
    std::vector<std::string> errors_;
};

// Runs the cases benchmark::Initialize() chose; 0 when none reported an error, else 1.
inline int runCheckedBenchmarks() {
    CheckingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.passed() ? 0 : 1;
}

}  // namespace bench
