// Large scratch buffers of the bulk work (tag builds): where they come from (internal).
//
// On the virtual machines this engine runs on, the first touch of each new 4 KiB page of
// memory costs the process a fault of several microseconds; a tag build of 100,000 keys
// touched some 3,500 new pages and spent most of its time there. A buffer of kPooledFrom bytes
// or more therefore comes from a slab: a mapping of whole 2 MiB units that asks for huge pages
// (one fault for 2 MiB where the kernel grants them), handed out front to back. A slab whose
// buffers have all come back starts again at its front, its pages already touched, so the next
// build of the process (the next tag of a CREATE ORDER run, a REINDEX) takes no new pages. Idle
// slabs beyond kKeptIdle bytes in all are left to the kernel to take back when it needs the
// memory (MADV_FREE: until it does, they serve again without a fault); beyond kMappedIdle
// bytes they are unmapped.
//
// Smaller buffers, and every buffer of a build under AddressSanitizer (which must see each
// one), come from operator new. Thread-safe. allocate() throws std::bad_alloc as operator new
// does; release() must be given the size that allocate() was asked for.
#pragma once

#include <cstddef>

// 1 where every buffer comes from operator new (AddressSanitizer builds).
#if defined(__SANITIZE_ADDRESS__)
#define KV_SCRATCH_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_SCRATCH_HEAP_ONLY 1
#endif
#endif
#ifndef KV_SCRATCH_HEAP_ONLY
#define KV_SCRATCH_HEAP_ONLY 0
#endif

namespace platform::xbase::scratch {

inline constexpr std::size_t kPooledFrom = std::size_t(64) << 10;
inline constexpr std::size_t kSlabUnit = std::size_t(2) << 20;
inline constexpr std::size_t kKeptIdle = std::size_t(64) << 20;
inline constexpr std::size_t kMappedIdle = std::size_t(512) << 20;

void* allocate(std::size_t bytes);
void release(void* p, std::size_t bytes) noexcept;

// What the pool holds now, for the tests.
struct PoolState {
    std::size_t slabs = 0;      // mappings held
    std::size_t slabBytes = 0;  // their length in all
    std::size_t idleBytes = 0;  // of that, in slabs with no buffer out
};
PoolState state();

}  // namespace platform::xbase::scratch
