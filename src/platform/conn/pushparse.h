// The push client's parse step over one message the reader cut off: what the message is
// and, for a pushed message, the record for the application and the acknowledgement's
// body. It queues, delivers and counts nothing (the parse thread in push.cpp does that), so
// the fuzz target runs the very step the client runs.
#pragma once
#include <stdint.h>

#include "conn/pushwire.h"
#include "orva/push.h"

// What a message is; each kind also holds what the kinds before it hold.
enum {
  ORVA_PUSH_IN_DROPPED = 0,  // not a message the parse step takes, or no header
  ORVA_PUSH_IN_REFUSED,      // hdr: carries an error code
  ORVA_PUSH_IN_SEALED,       // open: the body did not open (-1 unknown flag, -2 wrong key)
  ORVA_PUSH_IN_OTHER,        // body: opened, but nothing the client acts on or undecodable
  ORVA_PUSH_IN_HB_ANSWER,    // an answer to a heartbeat
  ORVA_PUSH_IN_MESSAGE       // a pushed message: ack_body and rec
};

struct orva_push_in {
  int kind;
  int open;                    // the body opener's result
  orva_rpc_v2_RpcHeader hdr;   // the decoded header
  orva_push_bodybuf body;      // the opened body
  orva_push_bodybuf ack_body;  // the acknowledgement's body (empty when it did not encode)
  orva_push_record *rec;       // from calloc, freed with free() by whoever takes it; NULL
                               // when out of memory
};

// Parses one whole message (len bytes, length word included) into *in.
void orva_push_parse_msg(const unsigned char *data, uint32_t len, orva_push_in *in);
// The acknowledgement of a pushed message under seq; pads and enciphers ack_body in place.
bool orva_push_ack_encode(orva_push_msgbuf *ack, orva_push_bodybuf *ack_body, uint32_t seq);
