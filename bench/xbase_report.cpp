#include "bench/xbase_report.h"

#include "bench/xbase_peer.h"
#include "bench/xbase_settings.h"

#include <cstdio>

namespace xbench {

namespace {

// The times of one case at the size being run.
struct Pair {
    double xbase = 0, sqlite = 0;
    std::uint64_t ops = 0;
};
std::map<std::string, Pair> gResults;
std::vector<std::string> gOrder;  // the cases in the order they first recorded

}  // namespace

void record(const std::string& name, bool xbase, double secs, std::uint64_t ops) {
    if (!gResults.count(name)) gOrder.push_back(name);
    Pair& p = gResults[name];
    (xbase ? p.xbase : p.sqlite) = secs;
    p.ops = ops;
}
void clearResults() {
    gResults.clear();
    gOrder.clear();
}

namespace {

// Ratios by case and size, for the tables at the end; the other engine's by time an operation,
// since it makes as many seeks as the table has rows.
std::map<std::string, std::map<std::uint32_t, double>> gRatios, gPeerRatios;
std::vector<std::string> gRatioOrder;

// One row a case, one column a size.
void printCurve(const char* title, std::map<std::string, std::map<std::uint32_t, double>>& ratios) {
    std::printf("\nxbase_bench: %s by size (rows)\n%-36s", title, "case");
    for (std::uint32_t rows : gSizes) std::printf(" %10u", rows);
    std::printf("\n");
    for (const std::string& name : gRatioOrder) {
        if (!ratios.count(name)) continue;
        std::printf("%-36s", name.c_str());
        for (std::uint32_t rows : gSizes) {
            auto it = ratios[name].find(rows);
            if (it == ratios[name].end())
                std::printf(" %10s", "-");
            else
                std::printf(" %10.2f", it->second);
        }
        std::printf("\n");
    }
}

}  // namespace

void printSummary() {
    const bool peer = !gPeer.empty();
    std::printf("\nxbase_bench: %u rows; ratio = SQLite time / engine time (above 1: the engine is faster)%s\n", gRows,
                peer ? ";\n  peer ratio = the other engine's time an operation / the engine's" : "");
    std::printf("%-32s %12s %12s %12s %12s %8s", "case", "ops", "engine s", "sqlite s", "engine op/s", "ratio");
    if (peer) std::printf(" %10s %10s %10s", "peer ops", "peer s", "peer ratio");
    std::printf("\n");
    for (const std::string& name : gOrder) {
        const Pair& p = gResults[name];
        if (p.xbase <= 0 || p.sqlite <= 0) continue;
        std::printf("%-32s %12llu %12.3f %12.3f %12.0f %8.2f", name.c_str(), static_cast<unsigned long long>(p.ops),
                    p.xbase, p.sqlite, p.ops / p.xbase, p.sqlite / p.xbase);
        if (!gRatios.count(name)) gRatioOrder.push_back(name);
        gRatios[name][gRows] = p.sqlite / p.xbase;
        // The rollback journal's row repeats the commit loop's engine time: the other engine
        // stands beside the commit loop's row only.
        const auto other = gPeerResults.find(name);
        if (other != gPeerResults.end() && other->second.secs > 0) {
            const double ratio = (other->second.secs / other->second.ops) / (p.xbase / p.ops);
            std::printf(" %10llu %10.3f %10.2f", static_cast<unsigned long long>(other->second.ops), other->second.secs,
                        ratio);
            gPeerRatios[name][gRows] = ratio;
        } else if (peer) {
            std::printf(" %10s %10s %10s", "-", "-", "-");
        }
        std::printf("\n");
    }
}
void printCurves() {
    if (gSizes.size() < 2) return;
    printCurve("ratio = SQLite time / engine time", gRatios);
    if (!gPeer.empty()) printCurve("peer ratio = the other engine's time an operation / the engine's", gPeerRatios);
}

}  // namespace xbench
