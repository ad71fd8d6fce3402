// The cloud account library's reply side: the reply check and every record decoder of the
// commands (lists, single records, prices, orders), fed through the commands themselves
// with the fuzz input as the server's reply body (the transport is replaced, so nothing is
// sent). The first byte picks the command, the second its page size; the rest is the reply.
// Every record handed over must lie within its block, and every text must be terminated
// within its field.
#include <cstring>
#include <string>

#include "cloud/cloud_internal.h"
#include "cloud_commands.h"
#include "fuzz_util.h"
#include "orva/cloud.h"

namespace {

// The reply body of the current run; reply_transport returns it for every request whatever its
// path and host, so each command a run makes reads the same bytes and nothing goes over a network.
std::string g_reply;
std::string reply_transport(const std::string &, orva::cloud::Host) { return g_reply; }

// Reads every byte of a block, so a block shorter than its records shows.
void touch(const void *p, size_t n) {
  // The volatile sum keeps the compiler from dropping the reads, so every byte of [p, p+n) is
  // actually loaded and a block shorter than n reads past its allocation.
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + static_cast<const uint8_t *>(p)[i]);
  (void)sum;
}
// Takes the field as an array reference, so N is the field's own size and the zero must lie inside
// it; a pointer argument would not compile.
template <size_t N>
void term(const char (&field)[N]) {
  FUZZ_CHECK(std::memchr(field, 0, N));
}

// The block a list command handed over (read after the call: *pl is its result).
template <class Rec, class Check>
void list(int rc, InfList **pl, int cap, Check each) {
  // A failed call must leave the list pointer null, and a successful one must hand over a block of
  // an 8-byte head plus num records; for num 3 and 100-byte records touch reads 8 + 3 * 100 = 308
  // bytes before each record's texts are checked.
  InfList *l = *pl;
  if (rc != 0) {
    FUZZ_CHECK(l == nullptr);
    return;
  }
  if (!l) return;  // a reply without a body hands nothing over
  // cap is the page size the command asked for, or a fixed maximum; with page size 0 any non-empty
  // list fails this check.
  FUZZ_CHECK(l->num >= 0 && l->num <= cap);
  touch(l, 8 + size_t(l->num) * sizeof(Rec));
  for (int i = 0; i < l->num; ++i) each(ORVA_INFLIST_RECORDS(l, Rec)[i]);
  // The block is owned by the caller once handed over, so the harness frees it here with
  // std::free.
  std::free(l);
}

// Two device ids followed by a null entry; the commands that take it are also given the count 2.
const char *const kIds[] = {"CAM-0001", "NVR-0001", nullptr};

}  // namespace

// Replaces the transport before any input runs, so no command reaches a server.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  orva::cloud::set_transport(reply_transport);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Installed again on each run, so each input runs against the replaying transport.
  orva::cloud::set_transport(reply_transport);
  orva::fuzz::Input in(data, size);
  // First byte picks the command, the second the page size, kept in 0..63 by the modulo; for bytes
  // 30 and 200 the command is 30 % 24 = 6 (kDeviceCheckIsAdded) and the page size 200 % 64 = 8.
  const uint8_t pick = in.u8();
  const int page_size = in.u8() % 64;
  const std::vector<uint8_t> r = in.rest();
  g_reply.assign(r.begin(), r.end());
  // Shared by every list-shaped case; it starts null so a command that fails without writing
  // leaves the null that list expects.
  InfList *l = nullptr;
  switch (pick % orva::fuzz::kCloudCommandCount) {
    // The result is not checked: only the reply-code path is exercised.
    case orva::fuzz::kCodeOnly: COrvaUserRegCheck("user@orvane.test", "123456"); break;
    case orva::fuzz::kLogIn: {
      // Zeroed, and its texts are checked only when the login reports success, so a failed login
      // may leave it as is.
      char user_id[48] = {};
      if (COrvaLogIn("user@orvane.test", "secret", "app", "en", "here", user_id) == 0) term(user_id);
      break;
    }
    case orva::fuzz::kUserInfo: {
      UserInf u;
      // u is not initialised, so only a successful call is checked: the command itself must have
      // written terminated text into every field.
      if (COrvaUserInfo("user@orvane.test", &u) == 0) {
        term(u.like_name), term(u.user_name), term(u.sign_text), term(u.photo_url);
      }
      break;
    }
    case orva::fuzz::kUserDevList:
      list<DevInf>(COrvaUserDevList(page_size % 5, 1, page_size, &l), &l, page_size, [](const DevInf &d) {
        term(d.device_id), term(d.like_name), term(d.sn), term(d.location), term(d.ipaddr), term(d.owner_name),
            term(d.owner_like_name);
      });
      break;
    case orva::fuzz::kUserDevShareList: {
      ShareUserList *s = nullptr;
      // Success may still hand over no block, hence the null check before touching it.
      if (COrvaUserDevShareList("CAM-0001", &s) == 0 && s) {
        touch(s, sizeof *s);
        FUZZ_CHECK(s->num >= 0 && s->num <= ORVA_SHARE_USERS_MAX);
        term(s->device_id);
        for (int i = 0; i < s->num; ++i) {
          term(s->user_name[i]);
          // A whole name fits its entry; a cut one fills it up to a character boundary.
          FUZZ_CHECK(s->user_cut[i] <= 1);
          // A cut name must be at most four bytes short of the longest text its entry holds
          // (ORVA_SHARE_USER_NAME_LEN - 1), the room a character that did not fit could leave.
          FUZZ_CHECK(!s->user_cut[i] || std::strlen(s->user_name[i]) + 4 >= ORVA_SHARE_USER_NAME_LEN - 1);
        }
        COrvaFreeUserDevShareList(&s);
      }
      break;
    }
    case orva::fuzz::kUserDevAllShareList: {
      AllShareUserList *s = nullptr;
      if (COrvaUserDevAllShareList(kIds, 2, &s) == 0 && s) {
        touch(s, sizeof *s);
        FUZZ_CHECK(s->num >= 0 && s->num <= ORVA_ALL_SHARE_DEVICES_MAX);
        for (int i = 0; i < s->num; ++i) {
          // Each device record carries its own user count, checked against its own maximum before
          // its names are read.
          FUZZ_CHECK(s->records[i].num >= 0 && s->records[i].num <= ORVA_DEV_SHARE_USERS_MAX);
          term(s->records[i].device_id);
          for (int k = 0; k < s->records[i].num; ++k) term(s->records[i].user_name[k]);
        }
        COrvaFreeUserDevAllShareList(&s);
      }
      break;
    }
    case orva::fuzz::kDeviceCheckIsAdded:
      // This command has no page, so its list is checked against the fixed ORVA_DEV_ADDED_MAX
      // rather than the page size.
      list<DevAddedInf>(COrvaDeviceCheckIsAdded(kIds, 2, &l), &l, ORVA_DEV_ADDED_MAX,
                        [](const DevAddedInf &a) { term(a.device_id), term(a.owner_name), term(a.owner_like_name); });
      break;
    case orva::fuzz::kDeviceProductInfo:
      list<ProductInf>(COrvaDeviceProductInfo(kIds, 2, 1, page_size, &l), &l, page_size, [](const ProductInf &p) {
        term(p.device_id), term(p.photo_path), term(p.product_code), term(p.fac_name), term(p.fac_phone),
            term(p.fac_website), term(p.fac_mallsite), term(p.fac_logopath);
      });
      break;
    case orva::fuzz::kGetPushList:
      list<MsgInf>(COrvaGetPushList("CAM-0001", 1, page_size, &l), &l, page_size, [](const MsgInf &m) {
        term(m.device_id), term(m.msg_title), term(m.msg_body), term(m.att_path), term(m.save_path), term(m.att_type);
      });
      break;
    case orva::fuzz::kGetSysPushList:
      list<PushMsgInfo>(COrvaGetSysPushList("CAM-0001", 1, page_size, &l), &l, page_size,
                        [](const PushMsgInfo &m) { term(m.device_id), term(m.like_name), term(m.user_name); });
      break;
    case orva::fuzz::kUserDevServicesGet: {
      DevServiceList *s = nullptr;
      if (COrvaUserDevServicesGet("CAM-0001", &s) == 0 && s) {
        touch(s, sizeof *s);
        FUZZ_CHECK(s->num >= 0 && s->num <= ORVA_DEV_SERVICES_MAX);
        for (int i = 0; i < s->num; ++i) term(s->records[i].device_id), term(s->records[i].service_arg);
        COrvaFreeDevServicesGet(&s);
      }
      break;
    }
    case orva::fuzz::kRecordGet: {
      // Zeroed and the result ignored: only the decoding of the reply runs.
      ServiceInf s{};
      COrvaRecordGet("CAM-0001", &s);
      break;
    }
    case orva::fuzz::kDeviceRomCheck:
      list<RomInf>(COrvaDeviceRomCheck("CAM-0001", 1, page_size, &l), &l, page_size,
                   [](const RomInf &x) { term(x.device_id), term(x.rom_ver), term(x.change_log); });
      break;
    case orva::fuzz::kDeviceRecordList: {
      // Zeroed first, so the strcpy'd device id and every unset field are terminated or zero.
      RecordListReq q{};
      std::strcpy(q.device_id, "CAM-0001");
      q.page = 1;
      q.page_size = page_size;
      list<RecordInf>(COrvaDeviceRecordList(&q, &l), &l, page_size,
                      [](const RecordInf &x) { term(x.device_id), term(x.rom_ver); });
      break;
    }
    case orva::fuzz::kDeviceGetCloudRecordInfo:
      list<CloudRecordInf>(COrvaDeviceGetCloudRecordInfo("CAM-0001", 0, 1, page_size, &l, 1.7e12), &l, page_size,
                           [](const CloudRecordInf &x) { term(x.device_id); });
      break;
    case orva::fuzz::kDeviceCloudRecDetailInf: {
      CloudRecDetailInf d{};
      if (COrvaDeviceCloudRecDetailInf("CAM-0001", 0, &d, 1.7e12) == 0) {
        term(d.secret_id), term(d.secret_key), term(d.bucket), term(d.save_path);
      }
      break;
    }
    case orva::fuzz::kDeviceGetCloudState: {
      CloudStateList req{};
      // num must match the two records filled below, as the command reads only the first num
      // entries.
      req.num = 2;
      std::strcpy(req.records[0].device_id, "CAM-0001");
      std::strcpy(req.records[1].device_id, "NVR-0001");
      CloudStateList *s = nullptr;
      if (COrvaDeviceGetCloudState(&req, &s) == 0 && s) {
        touch(s, sizeof *s);
        FUZZ_CHECK(s->num >= 0 && s->num <= ORVA_CLOUD_STATES_MAX);
        for (int i = 0; i < s->num; ++i) term(s->records[i].device_id);
        COrvaFreeDeviceGetCloudState(&s);
      }
      break;
    }
    case orva::fuzz::kGetCloudServices: {
      CloudServiceList *s = nullptr;
      if (COrvaGetCloudServices(&s) == 0 && s) {
        touch(s, sizeof *s);
        FUZZ_CHECK(s->num >= 0 && s->num <= ORVA_CLOUD_SERVICES_MAX);
        for (int i = 0; i < s->num; ++i) term(s->records[i].service_name);
        COrvaFreeOrvaGetCloudServices(&s);
      }
      break;
    }
    case orva::fuzz::kGetServicesPriceInfo: {
      PriceInf p{};
      if (COrvaGetServicesPriceInfo(1, 30, "CN", &p) == 0) term(p.currency);
      break;
    }
    case orva::fuzz::kGetSwapPrice: {
      // A fixed input price; only the converted price p comes from the reply.
      PriceInf from{1.5, "CNY"}, p{};
      if (COrvaGetSwapPrice(&from, "USD", &p) == 0) term(p.currency);
      break;
    }
    case orva::fuzz::kDeviceOrderCloudAdd: {
      CloudOrderAddInf o{};
      if (COrvaDeviceOrderCloudAdd("CAM-0001", 0, "", 1, 30, "CN", &o) == 0) {
        term(o.partner), term(o.notify_url), term(o.order_id), term(o.subject), term(o.seller_id), term(o.details),
            term(o.it_b_pay), term(o.show_url), term(o.exter_token);
      }
      break;
    }
    case orva::fuzz::kDeviceOrderCloudList: {
      CloudStateList req{};
      req.num = 1;
      std::strcpy(req.records[0].device_id, "CAM-0001");
      // Here the handed-over count is checked against 10, not the page size.
      list<CloudOrderInf>(
          COrvaDeviceOrderCloudList(&req, 0, 1.7e12, 1, page_size, &l), &l, 10,
          [](const CloudOrderInf &o) { term(o.order_id), term(o.device_id), term(o.service_name), term(o.currency); });
      break;
    }
    case orva::fuzz::kRenewCloudServices: {
      PriceInf p{};
      if (COrvaRenewCloudServices("CAM-0001", 0, "O-1", 30, "CN", &p) == 0) term(p.currency);
      break;
    }
    // Reached only by kLogOut, the one command value without a case of its own, since pick %
    // kCloudCommandCount never reaches the count itself.
    default: COrvaLogOut(); break;
  }
  return 0;
}
