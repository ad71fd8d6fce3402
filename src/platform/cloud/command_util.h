// Helpers shared by the command files: request members, the code-only exchange, and the
// copying of reply lists into the blocks handed to callers.
#pragma once
#include "cloud/commands_table.h"

#include "orva/cloud.h"

#include <algorithm>
#include <string>

namespace orva {
namespace cloud {

// A text member; a NULL value counts as empty.
void add_text(cJSON *obj, const char *name, const char *value);
// Sends a command whose result is its code only.
int exchange_code(const Envelope &env);
// exchange() with the reply parsed: *reply holds it after a successful reply check.
int exchange(const Envelope &env, Json *reply);

// True for an object element that has a "device_id" member.
bool has_device_id(const cJSON *e);
// How many leading elements of body a list takes: while an element is left, fewer than
// cap were taken, and keep (when given) accepts the element.
int32_t leading(const cJSON *body, int32_t cap, bool (*keep)(const cJSON *) = nullptr);
// min(page size, "count"): the common cap of a paged list (0 for a page size <= 0).
inline int32_t page_cap(int page_size, int32_t total) {
  return std::min<int32_t>(page_size > 0 ? page_size : 0, total);
}

// An InfList of the first n elements of body as Rec records, with the total given, handed
// to *list.
template <typename Rec, typename Fill>
int hand_over_list(InfList **list, const cJSON *body, int32_t n, int32_t total, Fill fill) {
  auto *block = static_cast<InfList *>(alloc_block(sizeof(InfList), sizeof(Rec), static_cast<size_t>(n)));
  if (!block) return -1;
  block->totalnum = total;
  Rec *recs = ORVA_INFLIST_RECORDS(block, Rec);
  const cJSON *e = body ? body->child : nullptr;
  for (int32_t i = 0; i < n; ++i, e = e->next) fill(&recs[i], e);
  block->num = n;
  return hand_over(list, block);
}

// The common list rule: the elements of the reply's "body" while fewer than the page size
// and fewer than "count" were taken (and keep accepts them).
template <typename Rec, typename Fill>
int paged_list(const cJSON *reply, int page_size, InfList **list, Fill fill, bool (*keep)(const cJSON *) = nullptr) {
  int32_t total = reply_count(reply);
  const cJSON *body = body_array(reply);
  return hand_over_list<Rec>(list, body, leading(body, page_cap(page_size, total), keep), total, fill);
}

// A fixed block (at least 4096 bytes) whose records[] hold the first n elements of body.
template <typename Block, typename Fill>
int hand_over_block(Block **out, const cJSON *body, int32_t n, Fill fill) {
  auto *block = static_cast<Block *>(alloc_block(sizeof(Block), 0, 0, 4096));
  if (!block) return -1;
  const cJSON *e = body ? body->child : nullptr;
  for (int32_t i = 0; i < n; ++i, e = e->next) fill(&block->records[i], e);
  block->num = n;
  return hand_over(out, block);
}

}  // namespace cloud
}  // namespace orva
