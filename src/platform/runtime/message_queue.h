/* message_queue: a bounded hand-off between any number of threads.
 *
 * A fixed pool of equal-sized slots (size rounded up to a multiple of 8, count rounded up
 * to a power of two, all in one block) and a first-in-first-out ring of posted slots.
 * A producer takes a free slot (alloc), fills it and posts it (put); a consumer takes the
 * oldest posted slot (get), uses it and gives it back (free). The non-waiting calls never
 * block; the _wait calls sleep until a slot is there. What a slot points to is the
 * caller's: drain the queue and free payloads before message_queue_destroy().
 *
 * The record is owned by the caller; its fields are private to the implementation.
 */
#ifndef ORVA_RUNTIME_MESSAGE_QUEUE_H
#define ORVA_RUNTIME_MESSAGE_QUEUE_H

#ifdef __cplusplus
extern "C" {
#endif

struct message_queue_impl;

typedef struct message_queue {
  int message_size; /* slot size in bytes (multiple of 8) */
  int max_depth;    /* slot count (power of two) */
  struct message_queue_impl *impl;
} message_queue;

/* 0, or -1 when memory is short or the sizes are invalid (nothing is kept then). */
int message_queue_init(message_queue *queue, int message_size, int max_depth);
/* A free slot, or NULL at once when none is free. */
void *message_queue_message_alloc(message_queue *queue);
/* A free slot; waits until one is free. */
void *message_queue_message_alloc_wait(message_queue *queue);
/* A free slot, waiting at most timeout_ms; NULL when none came free in time. */
void *message_queue_message_alloc_timeout(message_queue *queue, int timeout_ms);
/* Gives a slot back to the pool. */
void message_queue_message_free(message_queue *queue, void *message);
/* Posts a filled slot behind the others. */
void message_queue_message_put(message_queue *queue, void *message);
/* The oldest posted slot, or NULL at once when none is posted. */
void *message_queue_message_get(message_queue *queue);
/* The oldest posted slot; waits until one is posted. */
void *message_queue_message_get_wait(message_queue *queue);
/* The oldest posted slot, waiting at most timeout_ms; NULL when none came in time. */
void *message_queue_message_get_timeout(message_queue *queue, int timeout_ms);
/* Releases the slot block and the rings; the record itself stays the caller's. */
void message_queue_destroy(message_queue *queue);

#ifdef __cplusplus
}
#endif
#endif
