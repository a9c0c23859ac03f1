#include "platform/xbase/scratch_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace platform::xbase::scratch {

namespace {

struct Slab {
    char* base = nullptr;
    std::size_t length = 0;
    std::size_t used = 0;  // handed out from the front
    std::size_t out = 0;   // buffers not yet given back
};

struct Pool {
    std::mutex mutex;
    std::vector<Slab> slabs;
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: buffers may come back while statics go
    return *p;
}

#if !KV_SCRATCH_HEAP_ONLY
constexpr std::size_t kAlign = 64;  // a cache line: slices cut by several threads do not share one

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// A mapping of `length` bytes (a multiple of the unit) aligned to the unit, so that each unit
// can be one huge page.
char* mapSlab(std::size_t length) {
    void* m = ::mmap(nullptr, length + kSlabUnit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t aligned = roundUp(start, kSlabUnit);
    if (aligned > start) ::munmap(m, aligned - start);
    const std::size_t tail = kSlabUnit - (aligned - start);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Only a hint: without huge pages the slab works the same.
    (void)::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}
#endif

std::size_t idleBytes(const std::vector<Slab>& slabs) {
    std::size_t idle = 0;
    for (const Slab& s : slabs)
        if (s.out == 0) idle += s.length;
    return idle;
}

}  // namespace

void* allocate(std::size_t bytes) {
#if !KV_SCRATCH_HEAP_ONLY
    if (bytes >= kPooledFrom) {
        if (bytes > std::size_t(-1) / 2) throw std::bad_alloc();  // no mapping holds it, and the rounding would wrap
        const std::size_t size = roundUp(bytes, kAlign);
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        // The slab with the least room that still takes it, so that a large slab stays free
        // for a large buffer.
        Slab* best = nullptr;
        for (Slab& s : p.slabs)
            if (s.length - s.used >= size && (!best || s.length - s.used < best->length - best->used)) best = &s;
        if (!best) {
            const std::size_t length = roundUp(size, kSlabUnit);
            char* base = mapSlab(length);
            if (!base) throw std::bad_alloc();
            p.slabs.push_back(Slab{base, length, 0, 0});
            best = &p.slabs.back();
        }
        char* at = best->base + best->used;
        best->used += size;
        ++best->out;
        return at;
    }
#endif
    return ::operator new(bytes);
}

void release(void* ptr, [[maybe_unused]] std::size_t bytes) noexcept {
    if (!ptr) return;
#if !KV_SCRATCH_HEAP_ONLY
    if (bytes >= kPooledFrom) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        const auto at = static_cast<char*>(ptr);
        auto slab = std::find_if(p.slabs.begin(), p.slabs.end(),
                                 [at](const Slab& s) { return at >= s.base && at < s.base + s.length; });
        if (slab == p.slabs.end() || slab->out == 0) return;  // not ours: cannot happen
        if (--slab->out > 0) return;
        slab->used = 0;
        // Idle slabs beyond the budget are the kernel's to take; beyond the mapped budget they
        // go back to the system, the smallest first: a large one serves any buffer.
        if (idleBytes(p.slabs) > kKeptIdle) (void)::madvise(slab->base, slab->length, MADV_FREE);
        while (idleBytes(p.slabs) > kMappedIdle) {
            auto smallest = p.slabs.end();
            for (auto s = p.slabs.begin(); s != p.slabs.end(); ++s)
                if (s->out == 0 && (smallest == p.slabs.end() || s->length < smallest->length)) smallest = s;
            ::munmap(smallest->base, smallest->length);
            p.slabs.erase(smallest);
        }
        return;
    }
#endif
    ::operator delete(ptr);
}

PoolState state() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    PoolState st;
    st.slabs = p.slabs.size();
    for (const Slab& s : p.slabs) st.slabBytes += s.length;
    st.idleBytes = idleBytes(p.slabs);
    return st;
}

}  // namespace platform::xbase::scratch
