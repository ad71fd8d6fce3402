/* orva_hash: a chained hash table with caller callbacks. No lock of its own: callers
 * serialise access to one table.
 *
 * The caller fills the five callbacks and bucket_count, then calls orva_hash_init. The
 * table keeps copy_key(key) and the record pointer per node; a key's bucket is
 * hash(key) % bucket_count; within a bucket the newest node comes first, so a second
 * insert of an equal key shadows the first until it is deleted.
 */
#ifndef ORVA_RUNTIME_HASH_H
#define ORVA_RUNTIME_HASH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

enum {
  ORVA_HASH_OK = 0,
  ORVA_HASH_NOMEM = 1,
  ORVA_HASH_NOTFOUND = 2, /* also: end of iteration */
  ORVA_HASH_INVALID = 3
};

typedef struct orva_hash_node {
  struct orva_hash_node *next;
  void *key; /* the stored copy */
  void *rec;
} orva_hash_node;

typedef struct orva_hash_table {
  bool (*compare)(const void *stored_key, const void *key);
  uint32_t (*hash)(const void *key);
  void *(*copy_key)(const void *key);
  void (*delete_key)(void *stored_key);
  void (*delete_rec)(void *rec);
  orva_hash_node **buckets;
  uint32_t bucket_count;
} orva_hash_table;

/* Bob Jenkins' lookup2 hash of length bytes at key, from initval (the string tables use
 * 0xdeadbeef). */
uint32_t orva_lookup2(const void *key, size_t length, uint32_t initval);

int orva_hash_init(orva_hash_table *tbl);
int orva_hash_destroy(orva_hash_table *tbl);
int orva_hash_delete_all(orva_hash_table *tbl);
int orva_hash_insert(orva_hash_table *tbl, const void *key, void *rec);
int orva_hash_delete(orva_hash_table *tbl, const void *key);
int orva_hash_find(orva_hash_table *tbl, const void *key, void **rec);
/* Cursor iteration: start with *node == NULL; 0 and the next node, or 2 and NULL at the
 * end. The _zone form walks buckets first..end-1 only. */
int orva_hash_next_item(orva_hash_table *tbl, orva_hash_node **node);
int orva_hash_next_item_zone(orva_hash_table *tbl, orva_hash_node **node, uint32_t first, uint32_t end);

#ifdef __cplusplus
}
#endif
#endif
