// Device command message codecs: sizes, required fields, caps.
#include <gtest/gtest.h>

#include <vector>

#include "session/devmsg.h"

using namespace orva::session;

namespace {

// Each case pairs a channel with its encoded size: one key byte plus the channel as a varint. So 0
// to 127 take one byte (2 in all), 300 takes two (3), and 0xffffffff takes five (6).
TEST(DevMsg, ChannelOnlyRequestIsKeyAndVarint) {
  struct Case {
    uint32_t ch;
    size_t len;
  } cases[] = {{0, 2}, {1, 2}, {127, 2}, {300, 3}, {0xffffffffu, 6}};
  for (const auto &c : cases) {
    Body b{};
    ASSERT_TRUE(ChannelRequest_encode(&b, "StopVideo", c.ch));
    EXPECT_EQ(b.len, c.len) << c.ch;
    orva_dev_ChannelRequest r;
    ASSERT_TRUE(ChannelRequest_decode(&r, b, "StopVideo"));
    EXPECT_EQ(r.ch_no, c.ch);
  }
}

// Every value at its maximum gives the longest body each encoder writes: four fields of one key
// byte and a five-byte varint make 24, and two make 12.
TEST(DevMsg, LargestEncodingsFitTheirCapacity) {
  Body b{};
  ASSERT_TRUE(StartVideo_RpcRequest_encode(&b, ~0u, ~0u, ~0u, ~0u));
  EXPECT_EQ(b.len, 24u);
  ASSERT_TRUE(PtzCtrl_RpcRequest_encode(&b, ~0u, ~0u, ~0u, ~0u));
  EXPECT_EQ(b.len, 24u);
  ASSERT_TRUE(SetVideo_RpcRequest_encode(&b, ~0u, ~0u));
  EXPECT_EQ(b.len, 12u);
  std::vector<int32_t> chans(33, -1);
  ASSERT_TRUE(SetChan_RpcRequest_encode(&b, ~0u, chans.size(), chans.data()));
  EXPECT_LE(b.len, 204u);  // repeated numbers travel packed
  // A heartbeat time of -1 is a negative int32 and takes ten bytes. With two key bytes and a
  // five-byte connection type, that gives the 17 checked below; the answer adds one more such
  // field for 23.
  ASSERT_TRUE(DevEucHb_RpcRequest_encode(&b, -1, ~0u));
  EXPECT_EQ(b.len, 17u);
  ASSERT_TRUE(DevEucHb_RpcResponse_encode(&b, -1, ~0u, ~0u));
  EXPECT_EQ(b.len, 23u);
}

// Both fields are written even at zero. Time 0 and type 2 each take a key byte and a one-byte
// varint.
TEST(DevMsg, HeartbeatCarriesTimeAndConnTypeEvenWhenZero) {
  Body b{};
  ASSERT_TRUE(DevEucHb_RpcRequest_encode(&b, 0, 2));
  orva_dev_DevEucHbRequest r;
  ASSERT_TRUE(DevEucHb_RpcRequest_decode(&r, b));
  EXPECT_EQ(r.hb_time, 0);
  EXPECT_TRUE(r.has_conn_type);
  EXPECT_EQ(r.conn_type, 2u);
  EXPECT_EQ(b.len, 4u);  // two fields of two bytes
}

// r starts with a stale present value, so the test shows that an empty body clears has_tag1 and
// tag1 rather than leaving them.
TEST(DevMsg, StartVideoResponseWithoutValueDecodesAsAbsent) {
  Body empty{};
  orva_dev_VideoStateResponse r;
  r.has_tag1 = true;
  r.tag1 = 9;
  ASSERT_TRUE(StartVideo_RpcResponse_decode(&r, empty));
  EXPECT_FALSE(r.has_tag1);
  EXPECT_EQ(r.tag1, 0u);
}

// Unlike StartVideo's answer, this answer's one field is required: an empty body fails, while an
// encoded 77 reads back as 77.
TEST(DevMsg, StartTalkbackResponseNeedsItsValue) {
  Body empty{};
  orva_dev_StartTalkbackResponse r;
  EXPECT_FALSE(StartTalkback_RpcResponse_decode(&r, empty));
  Body b{};
  ASSERT_TRUE(StartTalkback_RpcResponse_encode(&b, 77));
  ASSERT_TRUE(StartTalkback_RpcResponse_decode(&r, b));
  EXPECT_EQ(r.tag1, 77u);
}

// Each case gives the count passed in and the count that arrives. Lists longer than 33 are cut to
// their first 33, not refused, and an empty list decodes as zero channels; values 1..n show the
// leading entries are kept in order.
TEST(DevMsg, SetChanCutsToThirtyThreeChannels) {
  struct Case {
    size_t count;
    size_t sent;
  } cases[] = {{0, 0}, {1, 1}, {33, 33}, {34, 33}, {40, 33}};
  for (const auto &c : cases) {
    std::vector<int32_t> chans(c.count);
    for (size_t i = 0; i < c.count; ++i) chans[i] = int32_t(i + 1);
    Body b{};
    ASSERT_TRUE(SetChan_RpcRequest_encode(&b, 0, c.count, chans.data()));
    orva_dev_SetChanRequest r;
    ASSERT_TRUE(SetChan_RpcRequest_decode(&r, b));
    ASSERT_EQ(r.chans_count, c.sent) << c.count;
    for (size_t i = 0; i < c.sent; ++i) EXPECT_EQ(r.chans[i], i + 1);
  }
}

TEST(DevMsg, DecodersRefuseMalformedBodies) {
  Body junk{};
  junk.len = 3;
  // Length 5 with only one byte following would also fail, but the wire type alone must already be
  // refused.
  junk.buf[0] = 0x0a;  // field 1, length-delimited: wrong wire type
  junk.buf[1] = 0x05;
  junk.buf[2] = 0x01;
  orva_dev_ChannelRequest ch;
  orva_dev_DevEucHbResponse hb;
  orva_dev_StartVideoRequest sv;
  EXPECT_FALSE(ChannelRequest_decode(&ch, junk, "StopVideo"));
  EXPECT_FALSE(DevEucHb_RpcResponse_decode(&hb, junk));
  EXPECT_FALSE(StartVideo_RpcRequest_decode(&sv, junk));
  // A channel-only body carries field 1 alone, so decoding it as a StartVideo request must fail on
  // the fields it lacks.
  Body partial{};
  ASSERT_TRUE(ChannelRequest_encode(&partial, "StartVideo", 1));  // lacks the other fields
  EXPECT_FALSE(StartVideo_RpcRequest_decode(&sv, partial));
}

}  // namespace
