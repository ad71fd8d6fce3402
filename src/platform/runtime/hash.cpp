/*
 * Implements the chained table over caller callbacks. Insert pushes a node holding copy_key(key)
 * and the record onto the front of its bucket; find and delete walk that chain with compare;
 * delete_key and delete_rec release what a node owns whenever it is removed. orva_hash_init must
 * run first to allocate the bucket array, and every other table operation rejects a table lacking
 * buckets or any callback. Iteration moves a node cursor along chains and on to the next non-empty
 * bucket. orva_lookup2 is a standalone byte hash that the table never calls.
 */
#include "runtime/hash.h"

#include "runtime/log.h"

#include <new>

namespace {

// The bucket is the hash modulo the bucket count: a hash of 1000 with 64 buckets lands in bucket
// 40.
uint32_t bucket_of(const orva_hash_table *t, const void *key) { return t->hash(key) % t->bucket_count; }

bool usable(const orva_hash_table *t) {
  return t && t->buckets && t->bucket_count > 0 && t->compare && t->hash && t->copy_key && t->delete_key &&
         t->delete_rec;
}

// next is saved before the node is freed.
void free_chain(orva_hash_table *t, orva_hash_node *n) {
  while (n) {
    orva_hash_node *next = n->next;
    t->delete_key(n->key);
    t->delete_rec(n->rec);
    delete n;
    n = next;
  }
}

// A null cursor starts at bucket first. Otherwise the walk continues along the cursor's chain; at
// the chain's end the scan resumes after the cursor's bucket, recomputed from its stored key. This
// means the cursor node must still be in the table.
int next_in(orva_hash_table *t, orva_hash_node **node, uint32_t first, uint32_t end) {
  orva_hash_node *cur = *node;
  uint32_t b;
  if (!cur) {
    b = first;
  } else {
    if (cur->next) {
      *node = cur->next;
      return ORVA_HASH_OK;
    }
    b = bucket_of(t, cur->key) + 1;
  }
  for (; b < end; ++b) {
    if (t->buckets[b]) {
      *node = t->buckets[b];
      return ORVA_HASH_OK;
    }
  }
  *node = nullptr;
  return ORVA_HASH_NOTFOUND;
}

}  // namespace

extern "C" {

uint32_t orva_lookup2(const void *key, size_t length, uint32_t initval) {
  const auto *k = static_cast<const uint8_t *>(key);
  auto mix = [](uint32_t &a, uint32_t &b, uint32_t &c) {
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
  };
  uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = initval;
  size_t len = length;
  // Consumes 12 bytes per round as three little-endian words added into a, b and c, then mixes
  // them.
  while (len >= 12) {
    a += k[0] + (uint32_t(k[1]) << 8) + (uint32_t(k[2]) << 16) + (uint32_t(k[3]) << 24);
    b += k[4] + (uint32_t(k[5]) << 8) + (uint32_t(k[6]) << 16) + (uint32_t(k[7]) << 24);
    c += k[8] + (uint32_t(k[9]) << 8) + (uint32_t(k[10]) << 16) + (uint32_t(k[11]) << 24);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The total length goes into the low byte of c, so tail bytes enter c only from bit 8 up. With
  // 14 bytes there is one round, then a takes bytes 12 and 13.
  c += uint32_t(length);
  switch (len) {  // every case falls through
    case 11: c += uint32_t(k[10]) << 24; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 16; [[fallthrough]];
    case 9: c += uint32_t(k[8]) << 8; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  mix(a, b, c);
  return c;
}

int orva_hash_init(orva_hash_table *tbl) {
  if (!tbl || tbl->bucket_count == 0) {
    dbg("orva_hash_init tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  // The trailing () zeroes every bucket pointer, and null is each chain's end. The callbacks are
  // not checked here.
  tbl->buckets = new (std::nothrow) orva_hash_node *[tbl->bucket_count]();
  if (!tbl->buckets) {
    dbg("orva_hash_init calloc table failed\n");
    return ORVA_HASH_NOMEM;
  }
  return ORVA_HASH_OK;
}

int orva_hash_delete_all(orva_hash_table *tbl) {
  if (!usable(tbl)) {
    dbg("orva_hash_delete_all tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  // Keeps the bucket array, so the table accepts inserts afterwards.
  for (uint32_t b = 0; b < tbl->bucket_count; ++b) {
    free_chain(tbl, tbl->buckets[b]);
    tbl->buckets[b] = nullptr;
  }
  return ORVA_HASH_OK;
}

int orva_hash_destroy(orva_hash_table *tbl) {
  if (!usable(tbl)) {
    dbg("orva_hash_destroy tbl in invalid\n");
    return ORVA_HASH_INVALID;
  }
  orva_hash_delete_all(tbl);
  delete[] tbl->buckets;
  tbl->buckets = nullptr;
  return ORVA_HASH_OK;
}

int orva_hash_insert(orva_hash_table *tbl, const void *key, void *rec) {
  if (!usable(tbl)) {
    dbg("orva_hash_insert tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!key) {
    dbg("orva_hash_insert key is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!rec) {
    dbg("orva_hash_insert rec is invalid\n");
    return ORVA_HASH_INVALID;
  }
  auto *n = new (std::nothrow) orva_hash_node{};
  if (!n) {
    dbg("orva_hash_insert calloc node failed\n");
    return ORVA_HASH_NOMEM;
  }
  // If copy_key fails, rec is not stored and no delete_rec runs, so the caller still owns it.
  n->key = tbl->copy_key(key);
  if (!n->key) {
    delete n;
    dbg("orva_hash_insert calloc node failed\n");
    return ORVA_HASH_NOMEM;
  }
  n->rec = rec;
  // The bucket comes from the caller's key, so hash must give the same value for that key as for
  // the stored copy, which next_in later hashes.
  uint32_t b = bucket_of(tbl, key);
  n->next = tbl->buckets[b];
  tbl->buckets[b] = n;
  return ORVA_HASH_OK;
}

int orva_hash_find(orva_hash_table *tbl, const void *key, void **rec) {
  if (!usable(tbl)) {
    dbg("orva_hash_find tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!key) {
    dbg("orva_hash_find key is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!rec) {
    dbg("orva_hash_find rec is invalid\n");
    return ORVA_HASH_INVALID;
  }
  for (orva_hash_node *n = tbl->buckets[bucket_of(tbl, key)]; n; n = n->next) {
    if (tbl->compare(n->key, key)) {
      *rec = n->rec;
      return ORVA_HASH_OK;
    }
  }
  return ORVA_HASH_NOTFOUND;
}

int orva_hash_delete(orva_hash_table *tbl, const void *key) {
  if (!usable(tbl)) {
    dbg("orva_hash_delete tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!key) {
    dbg("orva_hash_delete key is invalid\n");
    return ORVA_HASH_INVALID;
  }
  // Following link pointers unlinks a head node and a middle node the same way. Only the newest
  // equal key is removed.
  for (orva_hash_node **link = &tbl->buckets[bucket_of(tbl, key)]; *link; link = &(*link)->next) {
    orva_hash_node *n = *link;
    if (tbl->compare(n->key, key)) {
      *link = n->next;
      tbl->delete_key(n->key);
      tbl->delete_rec(n->rec);
      delete n;
      return ORVA_HASH_OK;
    }
  }
  dbg("orva_hash_delete not find key\n");
  return ORVA_HASH_NOTFOUND;
}

int orva_hash_next_item(orva_hash_table *tbl, orva_hash_node **node) {
  if (!usable(tbl)) {
    dbg("orva_hash_next_item tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!node) {
    dbg("orva_hash_next_item ppnode is invalid\n");
    return ORVA_HASH_INVALID;
  }
  return next_in(tbl, node, 0, tbl->bucket_count);
}

int orva_hash_next_item_zone(orva_hash_table *tbl, orva_hash_node **node, uint32_t first, uint32_t end) {
  if (!usable(tbl)) {
    dbg("orva_hash_next_item_zone tbl is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (!node) {
    dbg("orva_hash_next_item_zone ppnode is invalid\n");
    return ORVA_HASH_INVALID;
  }
  // first may equal bucket_count. A fresh walk with first at or past end returns NOTFOUND at once.
  if (first > tbl->bucket_count) {
    dbg("orva_hash_next_item_zone start is invalid\n");
    return ORVA_HASH_INVALID;
  }
  if (end > tbl->bucket_count) {
    dbg("orva_hash_next_item_zone end is invalid\n");
    return ORVA_HASH_INVALID;
  }
  return next_in(tbl, node, first, end);
}

}  // extern "C"
