// The lake-chart heap. Block headers are one 8-byte unit: the next free block as a unit index
// within the block (or the sentinel) and the block's size in units, header included.
#include "lakechart/card/cl_heap.h"

#include <cstdint>
#include <cstring>

#include "core/service/log_me.h"

namespace {

// Hands out 8-byte units of one caller-supplied block and takes them back into a circular free
// list kept in address order. ClSetHeap must come first: it aligns the block and passes it to
// cl_free as one large allocation, which creates the first list entry. The malloc forms share one
// search that starts behind the rover and cuts larger blocks from their tail. cl_free finds the
// place by address, merges neighbours and moves the rover. List, rover and counters are file-wide
// state.
constexpr U32 UNIT = 8;
constexpr U32 REF_BASE = 0xFFFFFFFFu;  // the sentinel outside the block
constexpr U32 REF_NULL = 0xFFFFFFFEu;

struct Header {
  U32 next;
  U32 size;
};
static_assert(sizeof(Header) == UNIT, "one unit per header");

// Size 0 keeps the sentinel from being handed out, since a request needs at least 2 units.
Header s_base{REF_BASE, 0};
U32 s_freep = REF_NULL;  // the rover; REF_NULL before first use
U8* s_heap = nullptr;
U32 s_heapSize = 0;  // units
U8* s_heapStart = nullptr;
U8* s_heapEnd = nullptr;
U32 s_unNumAllocUnits = 0;
U32 s_ulMaxUnitsAllocated = 0;

// Any index other than the two special values is taken unchecked, so linkValid has to pass before
// the result is read through.
Header* at(U32 ref) {
  if (ref == REF_BASE) return &s_base;
  if (ref == REF_NULL) return nullptr;
  return reinterpret_cast<Header*>(s_heapStart + static_cast<size_t>(ref) * UNIT);
}

U32 refOf(const void* p) {
  if (p == &s_base) return REF_BASE;
  return static_cast<U32>((static_cast<const U8*>(p) - s_heapStart) / UNIT);
}

// A free-list link that lies in the block (or is the sentinel).
bool linkValid(U32 ref) { return ref == REF_BASE || (ref != REF_NULL && static_cast<size_t>(ref) < s_heapSize); }

// Callers depend on this not returning: they go straight on to use the value they have just
// checked.
[[noreturn]] void fatal(int line, const char* text, bool dump) {
  if (dump) ClDumpFreeList();
  ERROR_error("ClMalloc", line, text);
  U_RESET_vReset(0, 0);
}

void makeEmptyList() {
  s_base.next = REF_BASE;
  s_base.size = 0;
  s_freep = REF_BASE;
}

// The search of cl_malloc; bFatal chooses what an exhausted heap does.
void* allocate(size_t bytes, bool bFatal) {
  if (s_heap == nullptr) fatal(574, "Heap ptr is NULL", false);
  if (bytes == 0) fatal(582, "request 0 bytes", false);
  if (bytes > static_cast<size_t>(s_heapSize) * UNIT) return nullptr;
  // Rounds up to whole units and adds the header: 1 to 8 bytes give 2 units, 9 bytes give 3. The
  // test above keeps bytes + 7 from overflowing.
  const U32 units = static_cast<U32>((bytes + 7) / UNIT + 1);
  if (units > s_heapSize) return nullptr;
  if (s_freep == REF_NULL) makeEmptyList();
  U32 prev = s_freep;
  U32 p = at(prev)->next;
  for (;;) {
    if (p == REF_NULL) fatal(610, "null ptr in free list", true);
    if (!linkValid(p)) fatal(633, "invalid ptr free list", true);
    Header* hp = at(p);
    if (hp->size == units) {
      at(prev)->next = hp->next;
      break;
    }
    if (hp->size > units) {
      const U32 remaining = hp->size - units;
      const size_t end = static_cast<size_t>(p) + remaining;
      // A damaged size would otherwise place the new header outside the block.
      if (end >= s_heapSize || end + units > s_heapSize) fatal(633, "invalid ptr free list", true);
      // Cutting from the tail leaves the free block's start and link alone: 10 units at index 20,
      // asked for 3, become 7 at 20, and the caller gets index 27.
      hp->size = remaining;
      p += remaining;
      hp = at(p);
      hp->size = units;
      break;
    }
    // Tested after the sizes, so the rover's own block is tried too before the search gives up.
    if (p == s_freep) {
      if (!bFatal) return nullptr;
      fatal(661, "wrapped around free list", true);
    }
    prev = p;
    p = hp->next;
  }
  // The block just unlinked may have been the rover itself; prev is still in the list.
  s_freep = prev;
  s_unNumAllocUnits += units;
  if (s_unNumAllocUnits > s_ulMaxUnitsAllocated) s_ulMaxUnitsAllocated = s_unNumAllocUnits;
  return at(p) + 1;
}

}  // namespace

CL_BOOL ClSetHeap(void* pHeap, U32 u32Size) {
  if (pHeap == nullptr || u32Size <= 15 || s_heap != nullptr) return 0;
  auto* block = static_cast<U8*>(pHeap);
  // The units must start on an 8-byte boundary.
  const uintptr_t skew = reinterpret_cast<uintptr_t>(block) % UNIT;
  if (skew != 0) {
    // An address with remainder 5 loses 3 bytes, and two whole units must remain after the cut.
    const U32 cut = UNIT - static_cast<U32>(skew);
    if (u32Size < cut + 16) return 0;
    block += cut;
    u32Size -= cut;
  }
  s_heap = block;
  s_heapStart = block;
  s_heapEnd = block + u32Size;
  s_heapSize = u32Size / UNIT;
  auto* h = reinterpret_cast<Header*>(block);
  h->size = s_heapSize;
  h->next = REF_NULL;
  s_freep = REF_NULL;
  s_unNumAllocUnits = s_heapSize;  // the block goes in as one allocated block
  cl_free(h + 1);
  s_unNumAllocUnits = 0;
  return 1;
}

void ClReleaseHeap(void** ppHeap) {
  if (ppHeap != nullptr) *ppHeap = s_heap;
  s_heap = nullptr;
  s_heapSize = 0;
  // The high-water mark is not reset here or in ClSetHeap, so it spans successive heaps.
  s_unNumAllocUnits = 0;
  s_heapStart = s_heapEnd = nullptr;
  makeEmptyList();
}

// The unit taken off is the next request's header: 100 units with 40 in use give 59 * 8 = 472
// bytes. This is a total, so one request of that size can still fail when the free units are
// scattered.
int ClFreeMemorySize(void) {
  return (static_cast<int>(s_heapSize) - static_cast<int>(s_unNumAllocUnits) - 1) * static_cast<int>(UNIT);
}

int cl_chkmalloc(size_t bytes) {
  return bytes <= static_cast<size_t>(s_heapSize) * UNIT && (bytes + 7) / UNIT + 1 <= s_heapSize ? 1 : 0;
}

void* cl_malloc(size_t bytes) { return allocate(bytes, true); }
void* sf_malloc(size_t bytes) { return allocate(bytes, true); }
// Zero is answered here because allocate treats it as fatal; a heap that was not set stays fatal.
void* cl_trymalloc(size_t bytes) { return bytes == 0 ? nullptr : allocate(bytes, false); }

void cl_free(void* pointer) {
  if (s_heap == nullptr) fatal(700, "Heap ptr is NULL", false);
  if (pointer == nullptr) fatal(707, "ptr is NULL", false);
  if (s_freep == REF_NULL) makeEmptyList();
  Header* bp = static_cast<Header*>(pointer) - 1;
  auto* bpb = reinterpret_cast<U8*>(bp);
  if (bpb < s_heapStart || bpb >= s_heapEnd || (bpb - s_heapStart) % UNIT != 0) fatal(633, "invalid ptr free list", true);
  const U32 b = refOf(bp);
  U32 r = s_freep;
  // Node order: the sentinel counts as lower than every block.
  auto addr = [](U32 ref) -> long long { return ref == REF_BASE ? -1 : static_cast<long long>(ref); };
  for (U32 guard = 0;; guard++) {
    if (guard > s_heapSize + 2) fatal(661, "wrapped around free list", true);
    const Header* hr = at(r);
    if (!linkValid(hr->next)) fatal(hr->next == REF_NULL ? 610 : 633, hr->next == REF_NULL ? "null ptr in free list" : "invalid ptr free list", true);
    if (r == b || hr->next == b) return;  // already free
    const long long lr = addr(r), ln = addr(hr->next), lb = addr(b);
    if (lb > lr && lb < ln) break;
    // Here r is the highest node and links back to the sentinel, so b goes at the end. The empty
    // list, whose sentinel links to itself, also stops here.
    if (ln <= lr && (lb > lr || lb < ln)) break;
    r = hr->next;
  }
  Header* hr = at(r);
  // Held at 0 so that the unsigned counter cannot wrap.
  s_unNumAllocUnits -= bp->size <= s_unNumAllocUnits ? bp->size : s_unNumAllocUnits;
  // Merges upward when b ends where the next free block begins: index 10 with 4 units meets one at
  // 14.
  if (hr->next != REF_BASE && static_cast<size_t>(b) + bp->size == hr->next) {
    bp->size += at(hr->next)->size;
    bp->next = at(hr->next)->next;
  } else {
    bp->next = hr->next;
  }
  // The rover may have been the upper block just absorbed, and b may vanish into r below; r stays
  // a node in either case.
  s_freep = r;
  if (r != REF_BASE && static_cast<size_t>(r) + hr->size == b) {
    hr->size += bp->size;
    hr->next = bp->next;
  } else {
    hr->next = b;
  }
}

void ClDumpFreeList(void) {
  if (s_heap == nullptr) log_me("Heap does not exist.");
  log_me("Header Size: %ld", static_cast<long>(UNIT));
  log_me("Heap Size: %ld units\t%ld bytes", static_cast<long>(s_heapSize), static_cast<long>(s_heapSize) * UNIT);
  log_me("Heap Start: %p", static_cast<void*>(s_heapStart));
  log_me("Heap End: %p", static_cast<void*>(s_heapSize != 0 ? s_heapEnd - 1 : s_heapStart));
  const Header* rover = s_freep == REF_NULL ? nullptr : at(s_freep);
  log_me("cl_malloc Search Start:\t%p", static_cast<const void*>(rover != nullptr ? at(rover->next) : nullptr));
  log_me("cl_malloc Search End:\t%p", static_cast<const void*>(rover));
  log_me("Free List\n----------\n");
  U32 p = s_base.next;
  long index = 1;
  // The index limit ends the walk when damaged links form a loop that misses the sentinel.
  while (p != REF_BASE && index <= static_cast<long>(s_heapSize) + 1) {
    if (p == REF_NULL) {
      log_me("Free list pointer is NULL");
      break;
    }
    if (!linkValid(p)) {
      log_me("Free list pointer is INVALID - %p", static_cast<void*>(s_heapStart + static_cast<size_t>(p) * UNIT));
      break;
    }
    const Header* h = at(p);
    const U8* start = reinterpret_cast<const U8*>(h);
    log_me("Index:%ld \tStart:%p \tLast:%ld \tsize:%ld \tbytes:%ld \tNext:%p", index++, static_cast<const void*>(start),
           static_cast<long>(reinterpret_cast<uintptr_t>(start + static_cast<size_t>(h->size) * UNIT - 1)),
           static_cast<long>(h->size), static_cast<long>(h->size) * UNIT, static_cast<const void*>(at(h->next)));
    p = h->next;
  }
}

unsigned ClHeapUnitsInUse(void) { return s_unNumAllocUnits; }
unsigned ClHeapUnitsMax(void) { return s_ulMaxUnitsAllocated; }
