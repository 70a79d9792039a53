// The NMEA 2000 classes' own keyed container: 333 node pointers indexed by key (a data id, a
// data type) plus a chain of the nodes in insertion order. Reading a key that has no node
// through indexing makes an empty node (value null). Nodes come from the block pools.
#pragma once

#include <new>

#include "base/types.h"
#include "core/service/h_memory.h"

template <typename VALUE>
struct _mymap_base {
  U32 first;
  VALUE second;
  _mymap_base* pNext;
};

template <typename VALUE, U32 SLOTS = 333>
class map {
 public:
  typedef _mymap_base<VALUE> node;
  map() = default;
  map(const map&) = delete;
  map& operator=(const map&) = delete;
  ~map() { clear(); }

  // The node of a key, made empty when the key has none; keys outside the array have no node
  // and read a shared empty value.
  VALUE& operator[](U32 key) {
    if (key >= SLOTS) {
      s_outside = VALUE();
      return s_outside;
    }
    if (m_apNode[key] == nullptr) {
      node* p = static_cast<node*>(H_MEMORY_pvMalloc(sizeof(node)));
      new (p) node{key, VALUE(), nullptr};
      m_apNode[key] = p;
      if (pEnd == nullptr) {
        pHead = p;
      } else {
        pEnd->pNext = p;
      }
      pEnd = p;
      ++count;
    }
    return m_apNode[key]->second;
  }
  // The node of a key without making one.
  node* find(U32 key) const { return key < SLOTS ? m_apNode[key] : nullptr; }
  // Takes the node of a key out of the chain and frees it; FALSE when there is none.
  BOOLEAN erase(U32 key) {
    node* p = find(key);
    if (p == nullptr) return FALSE;
    node* prev = nullptr;
    for (node* q = pHead; q != nullptr; prev = q, q = q->pNext) {
      if (q != p) continue;
      if (prev == nullptr) pHead = q->pNext; else prev->pNext = q->pNext;
      if (pEnd == q) pEnd = prev;
      break;
    }
    m_apNode[key] = nullptr;
    p->~node();
    H_MEMORY_vFree(p);
    --count;
    return TRUE;
  }
  void clear() {
    node* p = pHead;
    while (p != nullptr) {
      node* next = p->pNext;
      m_apNode[p->first] = nullptr;
      p->~node();
      H_MEMORY_vFree(p);
      p = next;
    }
    pHead = pEnd = pCurrent = nullptr;
    count = 0;
  }
  node* begin() const { return pHead; }
  U32 size() const { return count; }

  node* pHead = nullptr;
  node* pEnd = nullptr;
  node* pCurrent = nullptr;
  U32 count = 0;

 private:
  node* m_apNode[SLOTS] = {};
  static inline VALUE s_outside{};
};
