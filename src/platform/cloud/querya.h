// The answer side of the address query "QueryA", apart from its socket.
#pragma once

#include <cstddef>
#include <string>

#include "orva/cloud.h"

namespace orva {
namespace cloud {

// Longest answer taken from a name server (its reply buffer holds 4096 bytes).
constexpr size_t kQueryAReplyMax = 4095;

// The JSON object from the first "{" of what came so far, when it is complete.
bool querya_complete_json(const std::string &text, std::string *json);
// Checks the answer and fills records[i] (where not null) for names[i], i < count: 0, the
// server's code, or -1.
int querya_fill(const std::string &json, const char *const *names, int count, HostAddrInf **records);

}  // namespace cloud
}  // namespace orva
