// Server port lists: contents, round robin, the port after a given one, defaults.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "conn/srvport.h"

namespace {

struct Kind {
  const char *name;
  std::function<bool(uint16_t)> init;
  std::function<uint16_t()> next;
  std::function<uint16_t(uint16_t)> after;
  std::function<bool()> deinit;
  std::function<int()> count;
  uint16_t default_port;
};

#define KIND(k, def)                                                                                       \
  Kind {                                                                                                   \
#k, orvasrvport_init##k##ports, orvasrvport_get##k##port, orvasrvport_get##k##port_base_previous_port, \
        orvasrvport_deinit##k##ports, orvasrvport_count##k##ports, def                                     \
  }

std::vector<Kind> kinds() {
  return {KIND(p2p, 1055),    KIND(nat, 53),        KIND(relay, 80),
          KIND(videocms, 80), KIND(connpolicy, 80), KIND(videopolicy, 1210)};
}

// Takes one full round of a list (count calls), starting wherever the index stands.
std::vector<uint16_t> round(const Kind &k) {
  std::vector<uint16_t> v;
  for (int i = 0; i < k.count(); ++i) v.push_back(k.next());
  return v;
}

}  // namespace

TEST(ServerPorts, DefaultsBeforeInitAndReleaseTwice) {
  for (const Kind &k : kinds()) {
    k.deinit();
    EXPECT_EQ(k.next(), k.default_port) << k.name;
    EXPECT_EQ(k.after(1), k.default_port) << k.name;
    EXPECT_FALSE(k.init(0)) << k.name;
    EXPECT_TRUE(k.deinit()) << k.name;
  }
}

TEST(ServerPorts, FixedListsWhateverTheBase) {
  struct Case {
    Kind kind;
    uint16_t base;
    std::vector<uint16_t> ports;
  } cases[] = {
      {KIND(connpolicy, 80), 20, {20, 21, 53, 80, 81, 82, 83, 85, 86, 87}},
      {KIND(videopolicy, 1210), 7777, {1210, 123, 143, 275, 995, 110, 443}},
      {KIND(videocms, 80), 1, {23, 25, 53, 80, 110, 443}},
  };
  for (auto &c : cases) {
    c.kind.deinit();
    ASSERT_TRUE(c.kind.init(c.base)) << c.kind.name;
    // Start the round where the list begins: the port after the last one is the first.
    while (c.kind.next() != c.ports.back()) {
    }
    EXPECT_EQ(round(c.kind), c.ports) << c.kind.name;
    EXPECT_EQ(c.kind.next(), c.ports.front()) << c.kind.name << " goes round";
    EXPECT_TRUE(c.kind.init(c.base)) << "second build keeps the list";
    EXPECT_EQ(c.kind.count(), static_cast<int>(c.ports.size()));
    c.kind.deinit();
  }
}

TEST(ServerPorts, ConnectionPolicyRoundRobinFromAFreshList) {
  Kind k = KIND(connpolicy, 80);
  k.deinit();
  ASSERT_TRUE(k.init(20));
  while (k.next() != 87) {
  }
  std::vector<uint16_t> got;
  for (int i = 0; i < 11; ++i) got.push_back(k.next());
  EXPECT_EQ(got, (std::vector<uint16_t>{20, 21, 53, 80, 81, 82, 83, 85, 86, 87, 20}));
  k.deinit();
}

TEST(ServerPorts, TheRoundGoesOnAcrossAReleaseAndABuild) {
  // The index outlives the list: a rebuilt list answers where the round stood, or from its
  // start when the index lies past the end of the list as built now.
  struct Case {
    Kind kind;
    uint16_t first_base, last_before;  // built with first_base, taken up to last_before
    uint16_t second_base, want;        // built again with second_base, the next answer
  } cases[] = {
      {KIND(connpolicy, 80), 20, 21, 20, 53},
      {KIND(videopolicy, 1210), 1210, 143, 1, 275},
      {KIND(p2p, 1055), 5001, 63481, 5000, 5000},  // 59 ports, then 40
  };
  for (auto &c : cases) {
    c.kind.deinit();
    ASSERT_TRUE(c.kind.init(c.first_base)) << c.kind.name;
    while (c.kind.next() != c.last_before) {
    }
    EXPECT_TRUE(c.kind.deinit());
    EXPECT_EQ(c.kind.next(), c.kind.default_port) << c.kind.name << " while released";
    ASSERT_TRUE(c.kind.init(c.second_base)) << c.kind.name;
    EXPECT_EQ(c.kind.next(), c.want) << c.kind.name;
    c.kind.deinit();
  }
}

TEST(ServerPorts, SpreadListsFromTheirBases) {
  struct Case {
    Kind kind;
    uint16_t base;
    int count;
    std::vector<uint16_t> head;  // first ports after the well-known ones
  } cases[] = {
      {KIND(p2p, 1055), 1055, 55, {6313, 6571}},
      {KIND(relay, 80), 80, 58, {5338, 5596}},
      {KIND(p2p, 1055), 5000, 1 + 19 + 0 + 20, {12924, 15590}},
      {KIND(p2p, 1055), 5001, 1 + 19 + 19 + 20, {5259, 5517}},
  };
  for (auto &c : cases) {
    c.kind.deinit();
    ASSERT_TRUE(c.kind.init(c.base));
    EXPECT_EQ(c.kind.count(), c.count) << c.kind.name << " base " << c.base;
    // The list starts with the base; the spread ports follow the well-known ones.
    EXPECT_EQ(c.kind.after(0), c.base);
    size_t wellknown = std::string(c.kind.name) == "p2p" ? 19 : 18;
    uint16_t p = c.base;
    for (size_t i = 0; i < wellknown; ++i) p = c.kind.after(p);
    EXPECT_EQ(c.kind.after(p), c.head[0]) << c.kind.name << " base " << c.base;
    EXPECT_EQ(c.kind.after(c.head[0]), c.head[1]) << c.kind.name << " base " << c.base;
    c.kind.deinit();
  }
}

TEST(ServerPorts, PortAfterAGivenOne) {
  Kind relay = KIND(relay, 80);
  relay.deinit();
  ASSERT_TRUE(relay.init(80));
  EXPECT_EQ(relay.after(80), 21);
  EXPECT_EQ(relay.after(12345), 80);  // not in the list
  uint16_t last = 80;
  for (int i = 0; i < relay.count() - 1; ++i) last = relay.after(last);
  EXPECT_EQ(relay.after(last), 80);  // the last one
  relay.deinit();
  Kind nat = KIND(nat, 53);
  nat.deinit();
  ASSERT_TRUE(nat.init(53));
  EXPECT_EQ(nat.next(), 53);
  EXPECT_EQ(nat.next(), 53);  // no round robin
  EXPECT_EQ(nat.after(53), 53);
  EXPECT_EQ(nat.count(), 1 + 18 + 19 + 20);
  nat.deinit();
}
