/*
 * Tests the orva hash table through a small fixture whose keys are C strings and whose records are
 * heap std::string objects. The fixture's callbacks count every key and record deletion in two
 * globals, so tests can check that delete, delete_all and destroy release each node exactly once.
 * Cases cover equal keys shadowing one another, argument checks, bucket-ordered iteration over the
 * whole table or a zone, and fixed lookup2 results.
 */
#include "runtime/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bumped by del_key and del_rec; Table's constructor zeroes both after init, so each test counts
// only its own releases.
int g_keys_deleted = 0;
int g_recs_deleted = 0;

bool cmp(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}
// XORs in each byte, then multiplies. The iteration test recomputes a node's bucket as
// hash_str(key) % bucket_count, so that check holds only if the table indexes buckets the same
// way.
uint32_t hash_str(const void *k) {
  uint32_t h = 2166136261u;
  for (const char *p = static_cast<const char *>(k); *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}
// The strdup copy is the table's own key; del_key frees it with free, matching strdup.
void *copy(const void *k) { return strdup(static_cast<const char *>(k)); }
void del_key(void *k) {
  ++g_keys_deleted;
  free(k);
}
void del_rec(void *r) {
  ++g_recs_deleted;
  delete static_cast<std::string *>(r);
}

struct Table {
  orva_hash_table t{};
  explicit Table(uint32_t buckets) {
    t.compare = cmp;
    t.hash = hash_str;
    t.copy_key = copy;
    t.delete_key = del_key;
    t.delete_rec = del_rec;
    t.bucket_count = buckets;
    EXPECT_EQ(orva_hash_init(&t), ORVA_HASH_OK);
    g_keys_deleted = g_recs_deleted = 0;
  }
  ~Table() {
    // Guarded because destroy leaves buckets null (DestroyAndDeleteAll asserts this), so a table
    // already destroyed in the test is not destroyed twice.
    if (t.buckets) orva_hash_destroy(&t);
  }
  std::string find(const char *k) {
    void *r = nullptr;
    int rc = orva_hash_find(&t, k, &r);
    // On failure the return code is shown in angle brackets, e.g. "<2>" once the key is gone in
    // EqualKeysShadow.
    return rc == ORVA_HASH_OK ? *static_cast<std::string *>(r) : "<" + std::to_string(rc) + ">";
  }
};

TEST(HashTable, EqualKeysShadow) {
  Table t(7);
  char key[] = "dev-1";
  ASSERT_EQ(orva_hash_insert(&t.t, key, new std::string("A")), ORVA_HASH_OK);
  key[0] = 'X';  // the table keeps its own copy of the key
  // An equal key does not replace "A"; it hides it until deleted. Each delete then removes only
  // the newest node, so two deletes free two keys and two records.
  ASSERT_EQ(orva_hash_insert(&t.t, "dev-1", new std::string("B")), ORVA_HASH_OK);
  EXPECT_EQ(t.find("dev-1"), "B");
  EXPECT_EQ(orva_hash_delete(&t.t, "dev-1"), ORVA_HASH_OK);
  EXPECT_EQ(t.find("dev-1"), "A");
  EXPECT_EQ(orva_hash_delete(&t.t, "dev-1"), ORVA_HASH_OK);
  EXPECT_EQ(t.find("dev-1"), "<2>");
  EXPECT_EQ(orva_hash_delete(&t.t, "dev-1"), ORVA_HASH_NOTFOUND);
  EXPECT_EQ(g_keys_deleted, 2);
  EXPECT_EQ(g_recs_deleted, 2);
}

TEST(HashTable, InvalidArguments) {
  Table t(3);
  void *r = nullptr;
  auto *rec = new std::string("x");
  EXPECT_EQ(orva_hash_insert(nullptr, "k", rec), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_insert(&t.t, nullptr, rec), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_insert(&t.t, "k", nullptr), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_find(&t.t, nullptr, &r), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_find(&t.t, "k", nullptr), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_delete(&t.t, nullptr), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_init(nullptr), ORVA_HASH_INVALID);
  orva_hash_node *n = nullptr;
  EXPECT_EQ(orva_hash_next_item(&t.t, nullptr), ORVA_HASH_INVALID);
  // A zone is the bucket range [start, end); start 4 past end 3 is refused, and below end 4
  // exceeds the 3 buckets.
  EXPECT_EQ(orva_hash_next_item_zone(&t.t, &n, 4, 3), ORVA_HASH_INVALID);
  EXPECT_EQ(orva_hash_next_item_zone(&t.t, &n, 0, 4), ORVA_HASH_INVALID);
  delete rec;
}

TEST(HashTable, DestroyAndDeleteAllCallEveryCallbackOnce) {
  for (int n : {0, 1, 50}) {
    Table t(8);
    // i % 20 makes 50 inserts reuse k0..k19, so shadowed nodes must each be released too.
    for (int i = 0; i < n; ++i) orva_hash_insert(&t.t, ("k" + std::to_string(i % 20)).c_str(), new std::string("r"));
    ASSERT_EQ(orva_hash_delete_all(&t.t), ORVA_HASH_OK);
    EXPECT_EQ(g_keys_deleted, n);
    EXPECT_EQ(g_recs_deleted, n);
    EXPECT_NE(t.t.buckets, nullptr) << "delete_all keeps the buckets";
    for (int i = 0; i < n; ++i) orva_hash_insert(&t.t, ("k" + std::to_string(i)).c_str(), new std::string("r"));
    // Zeroed so only destroy's releases are counted.
    g_keys_deleted = g_recs_deleted = 0;
    ASSERT_EQ(orva_hash_destroy(&t.t), ORVA_HASH_OK);
    EXPECT_EQ(g_keys_deleted, n);
    EXPECT_EQ(g_recs_deleted, n);
    EXPECT_EQ(t.t.buckets, nullptr);
  }
}

TEST(HashTable, IterationVisitsEveryNodeOnce) {
  Table t(5);
  orva_hash_node *cur = nullptr;
  // An empty table ends iteration at once and leaves the cursor null.
  EXPECT_EQ(orva_hash_next_item(&t.t, &cur), ORVA_HASH_NOTFOUND);
  EXPECT_EQ(cur, nullptr);
  std::multiset<std::string> want;
  for (int i = 0; i < 23; ++i) {
    // 23 inserts over 17 names put key0..key5 in twice; multisets keep both copies.
    std::string k = "key" + std::to_string(i % 17);  // some shadowed keys too
    orva_hash_insert(&t.t, k.c_str(), new std::string(k));
    want.insert(k);
  }
  std::multiset<std::string> got;
  uint32_t last_bucket = 0;
  while (orva_hash_next_item(&t.t, &cur) == ORVA_HASH_OK) {
    ASSERT_NE(cur, nullptr);
    uint32_t b = hash_str(cur->key) % 5;
    EXPECT_GE(b, last_bucket) << "buckets are walked in order";
    last_bucket = b;
    got.insert(*static_cast<std::string *>(cur->rec));
  }
  EXPECT_EQ(cur, nullptr);
  EXPECT_EQ(got, want);

  // A zone covers only its buckets.
  size_t in_zone = 0;
  // Counts keys whose bucket lies in [1, 3), i.e. buckets 1 and 2.
  for (const auto &k : want)
    if (hash_str(k.c_str()) % 5 >= 1 && hash_str(k.c_str()) % 5 < 3) ++in_zone;
  size_t visited = 0;
  cur = nullptr;
  while (orva_hash_next_item_zone(&t.t, &cur, 1, 3) == ORVA_HASH_OK) ++visited;
  EXPECT_EQ(visited, in_zone);
}

// Bob Jenkins' lookup2, as the connection table and the video table both hash their key
// texts: the empty text, a tail alone, whole 12-byte blocks with a tail, and the initial
// value taking part.
TEST(Lookup2, KnownValues) {
  const struct {
    const char *text;
    uint32_t initval, want;
  } cases[] = {
      {"", 0, 0xbd49d10du},
      {"", 0xdeadbeefu, 0x1153f4beu},
      {"a", 0xdeadbeefu, 0x4ddd0605u},
      {"ORVC0001", 0xdeadbeefu, 0x76d79acdu},
      {"Four score and seven years ago", 0, 0x50f2424bu},
      {"Four score and seven years ago", 0xdeadbeefu, 0xd4d53f97u},
  };
  // strlen leaves out the terminator, so the empty text hashes zero bytes.
  for (const auto &c : cases)
    EXPECT_EQ(orva_lookup2(c.text, std::strlen(c.text), c.initval), c.want) << '"' << c.text << '"' << c.initval;
}

}  // namespace
