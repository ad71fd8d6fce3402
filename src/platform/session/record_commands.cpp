// SD-card record and plan commands: list a span's recordings, play one back over the
// session (its frames arrive as live video does), stop and steer the playback, and read
// and write the weekly recording plans.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orva/video.h"
#include "runtime/log.h"
#include "session/command_util.h"
#include "session/exchange.h"

namespace orva::session {
namespace {

struct RecListArgs {
  uint32_t ch_no, tag7, get_num;
  int64_t start_time;
};
struct RecPlayArgs {
  uint32_t ch_no;
  int64_t start_time;
};
struct ValueArgs {
  uint32_t ch_no, value;
};
// start and end are "HH:MM:SS" texts that plan_times_ok has accepted; week points to week_count
// values, fewer than 8.
struct PlanArgs {
  uint32_t ch_no, plan_no;
  size_t week_count;
  const int32_t *week;
  const char *start, *end;
  uint32_t status;
};

bool enc_rec_list(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const RecListArgs *>(a);
  return RecList_RpcRequest_encode(b, x->ch_no, x->tag7, x->get_num, x->start_time);
}
bool enc_rec_play(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const RecPlayArgs *>(a);
  return RecPlay_RpcRequest_encode(b, x->ch_no, x->start_time);
}
bool enc_rec_action(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return RecAction_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_rec_setrate(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ValueArgs *>(a);
  return RecSetrate_RpcRequest_encode(b, x->ch_no, x->value);
}
bool enc_plan_set(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const PlanArgs *>(a);
  return RecPlanSet_RpcRequest_encode(b, x->ch_no, x->plan_no, x->week_count, x->week, x->start, x->end, x->status);
}

// Copies the decoded list into the caller's record; the count is bounded against the caller's
// array and only that many entries are copied.
bool dec_rec_list(const Body &body, void *out) {
  orva_dev_RecListResponse r;
  if (!RecList_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_reclist_rsp *>(out);
  o->rec_lists_count = bounded_count(r.rec_lists_count, o->rec_lists);
  for (size_t i = 0; i < o->rec_lists_count; ++i)
    o->rec_lists[i] = {r.rec_lists[i].start_time, r.rec_lists[i].length, r.rec_lists[i].record_type};
  return true;
}

// Same bounding at two levels: the plan count against the caller's plans, then each plan's day
// count against its week array; the times go through copy_field.
bool dec_plan_get(const Body &body, void *out) {
  orva_dev_RecPlanGetResponse r;
  if (!RecPlanGet_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_recplanget_rsp *>(out);
  o->rec_plans_count = bounded_count(r.rec_plans_count, o->rec_plans);
  for (size_t i = 0; i < o->rec_plans_count; ++i) {
    const orva_dev_RecPlan &in = r.rec_plans[i];
    orva_rec_plan &p = o->rec_plans[i];
    p.rec_plan_no = in.rec_plan_no;
    p.week_count = bounded_count(in.week_count, p.week);
    for (size_t d = 0; d < p.week_count; ++d) p.week[d] = in.week[d];
    copy_field(p.start_time, in.start_time);
    copy_field(p.end_time, in.end_time);
    p.status = in.status;
  }
  return true;
}

// The entries follow the order of Cmd from RecList to RecPlanGet; the static_assert below checks
// only their number, not their order. RecPlay drains as video because playback frames arrive the
// way live frames do.
const CommandSpec kTable[] = {
    with_wait(cmd_spec("OrvaRecList", "RecList", Kind1::Accept, enc_rec_list,
                       "OrvaRecList RecList_RpcRequest_encode failed\n", "OrvaRecList  write reclist failed\n",
                       dec_rec_list, sizeof(orva_reclist_rsp), "OrvaRecList RecList_RpcResponse_decode failed\n"),
              Wait::NoRsp),
    with_drain(cmd_spec("OrvaRecPlay", "RecPlay", Kind1::Accept, enc_rec_play,
                        "OrvaRecPlay RecPlay_RpcRequest_encode failed\n", "OrvaRecPlay  write recplay failed\n"),
               Drain::Video),
    with_wait(cmd_spec("OrvaRecStop", "RecStop", Kind1::Accept, encode_channel,
                       "OrvaRecStop RecStop_RpcRequest_encode failed\n", "OrvaRecStop  write recstop failed\n"),
              Wait::Timeout2),
    with_wait(cmd_spec("OrvaRecAction", "RecAction", Kind1::Accept, enc_rec_action,
                       "OrvaRecAction RecAction_RpcRequest_encode failed\n", "OrvaRecAction  write recaction failed\n"),
              Wait::Timeout2),
    with_wait(
        cmd_spec("OrvaRecSetrate", "RecSetrate", Kind1::Accept, enc_rec_setrate,
                 "OrvaRecSetrate RecSetrate_RpcRequest_encode failed\n", "OrvaRecSetrate  write recsetrate failed\n"),
        Wait::Timeout2),
    cmd_spec("OrvaRecPlanSet", "RecPlanSet", Kind1::Accept, enc_plan_set,
             "OrvaRecPlanSet RecPlanSet_RpcRequest_encode failed\n", "OrvaRecPlanSet  write recplanset failed\n"),
    cmd_spec("OrvaRecPlanGet", "RecPlanGet", Kind1::Accept, encode_channel,
             "OrvaRecPlanGet RecPlanGet_RpcRequest_encode failed\n", "OrvaRecPlanGet  write recplanget failed\n",
             dec_plan_get, sizeof(orva_recplanget_rsp), "OrvaRecPlanGet RecPlanGet_RpcResponse_decode failed\n"),
};
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::RecPlanGet) - size_t(Cmd::RecList) + 1,
              "one entry per record command");

// "HH:MM:SS" into seconds of the day; false after the line that says why. Only two
// digits each: a sign or a blank before a number (which a number scan would take) is no
// time the device reads the same way. end: the end time (its lines say end_time).
// log name: orvacmdcheckstrisinvalid
bool plan_time(const char *text, bool end, long *seconds) {
  // Index reads are in range because plan_times_ok has already checked that the text is exactly 8
  // bytes.
  auto digit = [text](int i) { return text[i] >= '0' && text[i] <= '9'; };
  // Two digit characters as a number, e.g. "07" gives 7; callers check the digits first.
  auto two = [text](int i) { return unsigned(text[i] - '0') * 10 + unsigned(text[i + 1] - '0'); };
  // Colons at 2 and 5 and digits everywhere except position 0, which may also be '-': "12:30:05"
  // passes.
  const bool form = text[2] == ':' && text[5] == ':' && digit(1) && digit(3) && digit(4) && digit(6) && digit(7);
  // "-1:00:00" has the form of an hour out of range: the overflow line says so.
  const bool negative = form && text[0] == '-';
  // A first character that is neither a digit nor '-', such as '+' or a blank, gets the form line.
  if (!form || !(digit(0) || negative)) {
    dbg(end ? "orvacmdcheckstrisinvalid end_time should be like 'HH:MM:SS'\n"
            : "orvacmdcheckstrisinvalid start_time should be like 'HH:MM:SS'\n");
    return false;
  }
  // 100 is simply above 23, so the range check rejects a negative hour.
  const unsigned h = negative ? 100 : two(0), m = two(3), s = two(6);
  // "24:00:00" fails on the hour; "23:59:59" passes as 86399 seconds.
  if (h > 23 || m > 59 || s > 59) {
    dbg(end ? "orvacmdcheckstrisinvalid end_time overflow\n" : "orvacmdcheckstrisinvalid start_time overflow\n");
    return false;
  }
  *seconds = long(h) * 3600 + long(m) * 60 + long(s);
  return true;
}

// log name: orvacmdcheckstrisinvalid
bool plan_times_ok(const char *start, const char *end) {
  // Checked first so plan_time never reads past either text; "8:00:00" (7 bytes) fails here.
  if (std::strlen(start) != 8 || std::strlen(end) != 8) {
    dbg("orvacmdcheckstrisinvalid len not 8\n");
    return false;
  }
  long a = 0, b = 0;
  // Start is checked first; a bad start logs only its own line and end is not examined.
  if (!plan_time(start, false, &a) || !plan_time(end, true, &b)) return false;
  // Equal times pass ("08:00:00" to "08:00:00"); a span crossing midnight, such as "22:00:00" to
  // "02:00:00", is refused.
  if (a > b) {
    dbg("orvacmdcheckstrisinvalid start_time > end_time\n");
    return false;
  }
  return true;
}

}  // namespace

const CommandFamily kRecordCommands{Cmd::RecList, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

int OrvaRecList(orvavideo *v, uint32_t ch_no, uint32_t tag7, uint32_t get_num, int64_t start_time,
                orva_reclist_rsp *rsp) {
  RecListArgs a{ch_no, tag7, get_num, start_time};
  return run_command(v, command(Cmd::RecList), &a, rsp);
}

int OrvaRecPlay(orvavideo *v, uint32_t ch_no, int64_t start_time) {
  RecPlayArgs a{ch_no, start_time};
  return run_command(v, command(Cmd::RecPlay), &a, nullptr);
}

// The channel number alone is the argument record that encode_channel reads.
int OrvaRecStop(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::RecStop), &ch_no, nullptr); }

int OrvaRecAction(orvavideo *v, uint32_t ch_no, uint32_t action) {
  ValueArgs a{ch_no, action};
  return run_command(v, command(Cmd::RecAction), &a, nullptr);
}

int OrvaRecSetrate(orvavideo *v, uint32_t ch_no, uint32_t rate) {
  ValueArgs a{ch_no, rate};
  return run_command(v, command(Cmd::RecSetrate), &a, nullptr);
}

int OrvaRecPlanSet(orvavideo *v, uint32_t ch_no, uint32_t rec_plan_no, size_t week_count, const int32_t *week,
                   const char *start_time, const char *end_time, uint32_t status) {
  // The first failing check decides the line, in this order; week_count of 0 to 7 passes, 8 or
  // more is refused.
  const char *missing_line = !v                ? "OrvaRecPlanSet orvavideo invalid\n"
                             : !week           ? "OrvaRecPlanSet week invalid\n"
                             : !start_time     ? "OrvaRecPlanSet startTime invalid\n"
                             : !end_time       ? "OrvaRecPlanSet endTime invalid\n"
                             : week_count >= 8 ? "OrvaRecPlanSet weekCount invalid\n"
                                               : nullptr;
  // Returns 3000 here, before run_command, so no request is sent.
  if (missing_line) {
    dbg("%s", missing_line);
    return 3000;
  }
  // plan_times_ok has already logged its specific reason; this adds the general line.
  if (!plan_times_ok(start_time, end_time)) {
    dbg("OrvaRecPlanSet startTime endTime invalid\n");
    return 3000;
  }
  // The texts and the week array reach the encoder as the caller's own pointers.
  PlanArgs a{ch_no, rec_plan_no, week_count, week, start_time, end_time, status};
  return run_command(v, command(Cmd::RecPlanSet), &a, nullptr);
}

// As with RecStop, the channel number is the whole argument record.
int OrvaRecPlanGet(orvavideo *v, uint32_t ch_no, orva_recplanget_rsp *rsp) {
  return run_command(v, command(Cmd::RecPlanGet), &ch_no, rsp);
}

}  // extern "C"
