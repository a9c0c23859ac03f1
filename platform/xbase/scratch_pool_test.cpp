// The scratch pool: large buffers from slabs that a later build takes again, small ones and
// sanitizer builds from the heap, idle slabs within their budget, and a tag build whose second
// tag needs no new memory.
#include "platform/xbase/scratch_pool.h"

#include "platform/testing/assert_ok.h"
#include "platform/testing/test_env.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace platform::xbase {
namespace {

using scratch::kMappedIdle;
using scratch::kPooledFrom;
using scratch::kSlabUnit;

#if !KV_SCRATCH_HEAP_ONLY

TEST(ScratchPool, ABufferGivenBackIsTakenAgainByTheNextOne) {
    const std::size_t before = scratch::state().slabBytes;
    void* a = scratch::allocate(300 << 10);
    std::memset(a, 0xAB, 300 << 10);
    scratch::release(a, 300 << 10);
    const scratch::PoolState held = scratch::state();
    EXPECT_GE(held.slabBytes, std::max(before, kSlabUnit)) << "the slab stays for the next build";
    EXPECT_EQ(held.idleBytes, held.slabBytes) << "no buffer is out";
    // Slabs with nothing out start again at their front: the same pages, no new slab, however
    // often.
    for (int round = 0; round < 20; ++round) {
        void* b = scratch::allocate(200 << 10);
        void* c = scratch::allocate(300 << 10);
        EXPECT_EQ(scratch::state().slabBytes, held.slabBytes) << "round " << round;
        scratch::release(b, 200 << 10);
        scratch::release(c, 300 << 10);
    }
}

TEST(ScratchPool, BuffersOutAtOnceAreApartAndAligned) {
    const std::vector<std::size_t> sizes{kPooledFrom, kPooledFrom + 1, 500 << 10, 1 << 20, (3 << 20) + 7, 100 << 10};
    std::vector<unsigned char*> out;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto* p = static_cast<unsigned char*>(scratch::allocate(sizes[i]));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << sizes[i];
        std::memset(p, int(i + 1), sizes[i]);
        out.push_back(p);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        bool whole = true;
        for (std::size_t j = 0; j < sizes[i]; ++j) whole = whole && out[i][j] == (unsigned char)(i + 1);
        EXPECT_TRUE(whole) << "buffer " << i << " was overwritten by another";
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) scratch::release(out[i], sizes[i]);
    EXPECT_EQ(scratch::state().idleBytes, scratch::state().slabBytes);
}

TEST(ScratchPool, IdleSlabsBeyondTheBudgetGoBackToTheSystem) {
    // Three large buffers at once need three slabs; given back, what stays mapped is within
    // the budget. Only a page of each is touched: the rest is address space.
    const std::size_t big = kMappedIdle / 2 + kSlabUnit;
    std::vector<void*> out;
    for (int i = 0; i < 3; ++i) {
        out.push_back(scratch::allocate(big));
        static_cast<char*>(out.back())[big - 1] = 1;
    }
    EXPECT_GE(scratch::state().slabBytes, 3 * big);
    for (void* p : out) scratch::release(p, big);
    const scratch::PoolState after = scratch::state();
    EXPECT_LE(after.idleBytes, kMappedIdle);
    // A slab the kernel was left to take back serves again.
    void* again = scratch::allocate(big);
    static_cast<char*>(again)[0] = 2;
    static_cast<char*>(again)[big - 1] = 3;
    EXPECT_EQ(scratch::state().slabBytes, after.slabBytes) << "no new slab";
    scratch::release(again, big);
    EXPECT_EQ(after.idleBytes, after.slabBytes);
}

TEST(ScratchPool, ABufferNoMappingCanHoldIsRefusedAsOperatorNewRefusesIt) {
    const scratch::PoolState before = scratch::state();
    for (const std::size_t n : {std::size_t(-1), std::size_t(-1) - 63, std::size_t(-1) / 2 + 1, std::size_t(1) << 62})
        EXPECT_THROW(scratch::allocate(n), std::bad_alloc) << n;
    EXPECT_EQ(scratch::state().slabBytes, before.slabBytes);
}

TEST(ScratchPool, SmallBuffersComeFromTheHeap) {
    const scratch::PoolState before = scratch::state();
    void* p = scratch::allocate(kPooledFrom - 1);
    const scratch::PoolState during = scratch::state();
    EXPECT_EQ(during.slabBytes, before.slabBytes);
    EXPECT_EQ(during.idleBytes, before.idleBytes) << "no slab holds it";
    scratch::release(p, kPooledFrom - 1);
}

TEST(ScratchPool, ThreadsTakeAndGiveBackSideBySide) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> damaged(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &damaged] {
            for (int round = 0; round < 50; ++round) {
                const std::size_t n = kPooledFrom + std::size_t((t * 7919 + round * 104729) % (900 << 10));
                auto* p = static_cast<unsigned char*>(scratch::allocate(n));
                std::memset(p, t + 1, n);
                std::this_thread::yield();
                for (std::size_t i = 0; i < n; i += 4093) damaged[t] += p[i] != (unsigned char)(t + 1);
                damaged[t] += p[n - 1] != (unsigned char)(t + 1);
                scratch::release(p, n);
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;
    EXPECT_EQ(scratch::state().idleBytes, scratch::state().slabBytes);
}

// A new table of the case's own, opened exclusive for appends and tag builds.
Result<std::unique_ptr<Table>> newExclusiveTable(const QString& name, const Structure& structure) {
    const QString path = testing_env::scratchDir() + u'/' + name;
    if (auto failed = Table::create(path, structure).failure()) return *failed;
    OpenOptions o;
    o.shared = false;
    return Table::open(path, o);
}

// What the pool is for: the second tag of a CREATE ORDER run, and a REINDEX after it, are
// built in the memory the first one used.
TEST(ScratchPool, TheNextTagOfATableIsBuiltInTheSlabsTheFirstOneLeft) {
    auto t = newExclusiveTable(QStringLiteral("pool.dbf"), {{"ID", 'C', 10, 0}, {"NAME", 'C', 10, 0}});
    ASSERT_OK(t);
    constexpr int kRows = 20000;  // keys, sort items and leaves well above kPooledFrom
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_OK((*t)->append());
        ASSERT_OK((*t)->fieldPut(1, Value(QStringLiteral("%1").arg(i * 7919 % kRows, 10, 10, QLatin1Char('0')))));
        ASSERT_OK((*t)->fieldPut(2, Value(QStringLiteral("N%1").arg(i % 977, 9, 10, QLatin1Char('0')))));
    }
    ASSERT_OK((*t)->createOrder({"ID", "ID", {}, false, false}));
    const scratch::PoolState first = scratch::state();
    EXPECT_GT(first.slabBytes, 0u);
    EXPECT_EQ(first.idleBytes, first.slabBytes) << "a build gives back every buffer it took";
    ASSERT_OK((*t)->createOrder({"NAME", "NAME", {}, false, false}));
    ASSERT_OK((*t)->reindex());
    const scratch::PoolState after = scratch::state();
    EXPECT_EQ(after.slabBytes, first.slabBytes) << "no new memory for keys of the same length";
    EXPECT_EQ(after.idleBytes, after.slabBytes);
    // And the tags are right: both walk in key order over every record.
    for (const char* tag : {"ID", "NAME"}) {
        ASSERT_OK((*t)->setOrder(QString::fromLatin1(tag)));
        ASSERT_OK((*t)->goTop());
        QString last;
        int seen = 0;
        while (!(*t)->eof()) {
            auto v = (*t)->fieldGet(QString::fromLatin1(tag));
            ASSERT_OK(v);
            const QString k = v->textValue();
            EXPECT_LE(last, k) << tag << " after " << seen << " records";
            last = k;
            ++seen;
            ASSERT_OK((*t)->skip(1));
        }
        EXPECT_EQ(seen, kRows) << tag;
    }
}

// A table larger than one run of the build's read (2 MiB) is read run after run into the
// pool's buffers: every record's key is cut from the run that holds it.
TEST(ScratchPool, ATableOfSeveralReadRunsGetsEveryKey) {
    auto t = newExclusiveTable(QStringLiteral("runs.dbf"), {{"ID", 'C', 8, 0}, {"REST", 'C', 240, 0}});
    ASSERT_OK(t);
    constexpr int kRows = 20000;  // 249 bytes each: about 5 MB, three runs
    auto idOf = [](int i) { return QStringLiteral("%1").arg(i * 7919 % kRows, 8, 10, QLatin1Char('0')); };
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_OK((*t)->append());
        ASSERT_OK((*t)->fieldPut(1, Value(idOf(i))));
    }
    ASSERT_OK((*t)->createOrder({"ID", "ID", {}, false, false}));
    ASSERT_OK((*t)->goTop());
    int seen = 0;
    for (; !(*t)->eof(); ++seen) {
        auto v = (*t)->fieldGet(1);
        ASSERT_OK(v);
        ASSERT_EQ(v->textValue(), QStringLiteral("%1").arg(seen, 8, 10, QLatin1Char('0'))) << "entry " << seen;
        ASSERT_OK((*t)->skip(1));
    }
    EXPECT_EQ(seen, kRows);
    for (int i : {1, 8421, 16843, kRows}) {  // one record of each run
        auto found = (*t)->seek(Value(idOf(i)));
        ASSERT_OK(found);
        EXPECT_TRUE(*found) << i;
        EXPECT_EQ((*t)->recNo(), std::uint32_t(i));
    }
}

#else

TEST(ScratchPool, UnderAddressSanitizerEveryBufferComesFromTheHeap) {
    void* p = scratch::allocate(4 * kPooledFrom);
    EXPECT_EQ(scratch::state().slabs, 0u) << "the sanitizer must see each buffer";
    scratch::release(p, 4 * kPooledFrom);
}

#endif

}  // namespace
}  // namespace platform::xbase
