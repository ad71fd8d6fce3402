// Media-server live sessions: the per-device table of media servers, filled in the
// background for announced devices by GetMsInfo lookups at the video-policy server, and
// the message codecs of that lookup.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mslive.pb.h"
#include "session/devmsg.h"

namespace orva::session {

// More than 10 ids, or a name or password of 60 characters or more, is refused; a null
// name or password is left out. ids are consecutive 49-character fields.
bool GetMsInfo_RpcRequest_encode(Body *body, const char *user_name, const char *user_pass, size_t count,
                                 const char (*ids)[49]);
bool GetMsInfo_RpcResponse_decode(GetMsInfo_RpcResponse *rsp, const Body &body);

// The background part, started and stopped with the video library: the video table (made
// once), and the pretreatment with the table's lock stripes and its thread.
bool orva_video_hash_create();
bool orvavideostartpretreatment();
void orvavideostoppretreatment();

// Test hooks: devices waiting for a lookup, and a device's table entry (false: none).
size_t mslive_pending();
bool mslive_entry(const char *device_id, MsInfo *out);

}  // namespace orva::session
