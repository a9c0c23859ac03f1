// The table engine (platform/xbase) against SQLite on the same data, in the same run: the
// engine's side. What each of the program's files holds: bench/README.md.
#include "bench/xbase_bench.h"

#include "bench/xbase_clock.h"
#include "bench/xbase_fail.h"
#include "bench/xbase_settings.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

using namespace platform::xbase;

namespace xbench {

// Built at the first call and shared afterwards. The order is binding: fields are addressed by
// position from 1, so AMOUNT is field 3 in the appends, seeks and scans.
const Structure& structure() {
    static const Structure s{{"ID", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}};
    return s;
}

// The old index file is removed before the clock starts, so the load begins without tags. Creating
// the table and the single commit at the end are part of the time.
double xbaseAppend(std::uint32_t rows) {
    const QString path = QString::fromStdString(dbfPath(rows));
    QFile::remove(QString::fromStdString(gDir + "/bench" + std::to_string(rows) + ".cdx"));
    const auto t0 = std::chrono::steady_clock::now();
    check(Table::create(path, structure(), Table::CreateMode::Replace), "create");
    OpenOptions o;
    o.shared = false;
    auto t = take(Table::open(path, o), "open");
    // Counts from 1, so in the new table row i is also record number i.
    for (std::uint32_t i = 1; i <= rows; ++i) {
        check(t->append(), "append");
        check(t->fieldPut(1, Value(QString::fromLatin1(idOf(i).c_str()))), "put");
        check(t->fieldPut(2, Value(QString::fromLatin1(nameOf(i).c_str()))), "put");
        check(t->fieldPut(3, Value::number(amountOf(i), 2)), "put");
    }
    check(t->commit(), "commit");
    check(t->close(), "close");
    // 1 stands for a table without tags, 2 for one with both. The tag case loads the table again
    // unless it finds 1.
    gXbaseState[rows] = 1;
    return seconds(t0);
}

// Needs the table of xbaseAppend. The seeks and the scan select the ID tag made here.
double xbaseIndex(std::uint32_t rows) {
    const auto t0 = std::chrono::steady_clock::now();
    OpenOptions o;
    o.shared = false;
    auto t = take(Table::open(QString::fromStdString(dbfPath(rows)), o), "open");
    check(t->createOrder({"ID", "ID", {}, false, false}), "createOrder ID");
    check(t->createOrder({"NAME", "NAME", {}, false, false}), "createOrder NAME");
    check(t->commit(), "commit");
    check(t->close(), "close");
    gXbaseState[rows] = 2;
    return seconds(t0);
}

// Adds to *secs without clearing it, so the caller must start it at 0. Opening the table and
// making the keys are left out of the time.
std::uint64_t xbaseSeeks(Mode mode, std::uint32_t rows, std::uint32_t count, std::uint32_t seed, double* secs) {
    OpenOptions o;
    // Exclusive turns sharing off; ReadOnly is shared as well, but cannot write.
    o.shared = mode != Mode::Exclusive;
    o.readOnly = mode == Mode::ReadOnly;
    auto t = take(Table::open(QString::fromStdString(dbfPath(rows)), o), "open");
    check(t->setOrder(QStringLiteral("ID")), "setOrder");
    std::uint64_t found = 0;
    std::vector<Value> keys;
    // Works in batches to keep few keys in memory; the last one is cut to what is left. Adding
    // done to the seed gives each batch its own rows, the same ones in every run.
    for (std::uint32_t done = 0; done < count; done += kKeyBatch) {
        keys.clear();
        for (std::uint32_t r : randomRows(std::min(kKeyBatch, count - done), rows, seed + done))
            keys.emplace_back(QString::fromLatin1(idOf(r).c_str()));
        const auto t0 = std::chrono::steady_clock::now();
        for (const Value& k : keys) {
            if (take(t->seek(k), "seek")) {
                const Value v = take(t->fieldGet(3), "fieldGet");
                found += v.numberValue() >= 0;
            }
        }
        *secs += seconds(t0);
    }
    return found;
}

std::uint64_t xbaseScan(std::uint32_t rows) {
    OpenOptions o;
    o.shared = false;
    auto t = take(Table::open(QString::fromStdString(dbfPath(rows)), o), "open");
    check(t->setOrder(QStringLiteral("ID")), "setOrder");
    check(t->goTop(), "goTop");
    std::uint64_t n = 0;
    double sum = 0;
    // skip() follows the tag, not the record numbers. An empty table is at its end at once and
    // answers 0.
    while (!t->eof()) {
        sum += take(t->fieldGet(3), "fieldGet").numberValue();
        ++n;
        check(t->skip(1), "skip");
    }
    // Keeps the compiler from dropping the sum, which nothing else uses.
    benchmark::DoNotOptimize(sum);
    return n;
}

}  // namespace xbench
