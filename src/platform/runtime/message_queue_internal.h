// Test hooks of the message queue (not part of the public interface).
#pragma once
#include <cstdint>

#include "runtime/message_queue.h"

namespace orva {
namespace internal {
// Moves every ring index of a fresh queue to start (a multiple of the slot count), so a
// test can run the indexes across their wrap past 2^32.
bool message_queue_set_indexes(message_queue *queue, uint32_t start);
uint32_t message_queue_put_index(message_queue *queue);
}  // namespace internal
}  // namespace orva
