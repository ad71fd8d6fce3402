/* Socket helpers of the platform library and the length word.
 *
 * IPv4 only. Addresses are 32-bit numbers in host byte order (127.0.0.1 is 0x7F000001),
 * ports 16-bit numbers in host byte order. Every socket made here is non-blocking; every
 * wait takes a budget in microseconds by pointer: a wait that succeeds writes back the time
 * it did not use, a wait that times out leaves the value as it was. Waits use poll(), so
 * any descriptor number works. Sends never raise SIGPIPE: a peer that has gone makes the
 * send fail. Every failure is one dbg() line starting with the function's name.
 *
 * The length word: the first four bytes of every framed message, big-endian; bits 31..29
 * hold the packet kind, bits 28..0 the total length in bytes including the word.
 */
#ifndef ORVA_RUNTIME_SOCKETS_H
#define ORVA_RUNTIME_SOCKETS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA_LENWORD_SIZE 4
#define ORVA_LENWORD_MAX_LEN 0x1FFFFFFFu

static inline uint32_t orva_lenword_make(unsigned kind, uint32_t total_len) {
  return ((uint32_t)(kind & 7u) << 29) | (total_len & ORVA_LENWORD_MAX_LEN);
}
static inline uint32_t orva_lenword_len(uint32_t word) { return word & ORVA_LENWORD_MAX_LEN; }
static inline unsigned orva_lenword_kind(uint32_t word) { return (unsigned)(word >> 29); }
/* Writes / reads the word big-endian at p. */
static inline void orva_lenword_put(void *p, uint32_t word) {
  unsigned char *b = (unsigned char *)p;
  b[0] = (unsigned char)(word >> 24);
  b[1] = (unsigned char)(word >> 16);
  b[2] = (unsigned char)(word >> 8);
  b[3] = (unsigned char)word;
}
static inline uint32_t orva_lenword_get(const void *p) {
  const unsigned char *b = (const unsigned char *)p;
  return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
}

/* 1 when fd is negative (nothing done) or closed; 0 when close fails. */
int orvaclosesock(int fd);
/* 1 and the local address/port the system would use to reach test_ip:test_port; 0. */
int orvagetlocaladdr(uint32_t *local_ip, uint16_t *local_port, uint32_t test_ip, uint16_t test_port);

/* Wait for readability / writability: 1 ready, 0 time-out, -1 error (or fd -1). */
int orvaselect(int fd, uint32_t *budget_us);
int orvawaitforsend(int fd, uint32_t *budget_us);

/* TCP connect in up to four tries of 5 s: the connected non-blocking descriptor, or -1.
 * peer_port is checked for overflow (65536 and above fail). local_ip/local_port may be
 * NULL. */
int orvacreatetcpsock(uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port);
/* The same within the caller's budget, which gets the time left written back. */
int orvacreatetcpsock_timeout(uint32_t peer_ip, uint32_t peer_port, uint32_t *local_ip, uint16_t *local_port,
                              uint32_t *budget_us);

/* Sends one framed message whose length word (low 29 bits) equals len: 0, or -1. */
int orvasendtcpmsg(int fd, const void *buf, int len);
/* Receives one framed message (word included) into buf: its total length, or -1 when the
 * word is below 4 or above size, or the stream failed. */
int orvarecvtcpmsg(int fd, void *buf, int size);

int orvacreateudpsock(uint32_t local_ip, uint16_t port);
int orvacreateudpsock_nobind(void);
/* 0, or -1 (bad argument, zero peer, 6 s without writability, send error). */
int orvasendudpmsg(int fd, const void *buf, int len, uint32_t peer_ip, uint16_t peer_port);
/* The datagram length when it is at least 5 bytes and its length word (all 32 bits)
 * equals it; -1 otherwise. */
int orvarecvudpmsg(int fd, void *buf, int size, uint32_t *peer_ip, uint16_t *peer_port);

/* Listening TCP socket on a random port from 16384 to 32767 (returned through port). */
int orvacreatetcpsrvsock(uint16_t *port);
/* Listening TCP socket on every address and the given port, backlog 20. */
int orvacreatetcpsrvsock_fixed(uint16_t port);

/* Multicast groups outside 224.0.2.0..238.255.255.255 are replaced by 234.5.6.7. */
int orvacreateudpsock_multicast_request(uint32_t local_ip, uint16_t port, uint32_t group_ip);
int orvacreateudpsock_multicast_request_with_ttl(uint32_t local_ip, uint16_t port, uint32_t group_ip, int unused,
                                                 unsigned char ttl);
int orvacreateudpsock_multicast_response(uint32_t local_ip, uint32_t group_ip, uint16_t port);

/* Dotted text <-> host-order number; orva_ip_from_text returns 0 for text that is not
 * dotted IPv4. orva_ip_to_text writes at most 15 characters and a zero (16 bytes). */
uint32_t orva_ip_from_text(const char *text);
void orva_ip_to_text(uint32_t ip, char out[16]);
/* A dotted IPv4 text a caller hands in (a server address): 0 with the host-order number
 * in *ip, or -1 after one log line ("EAFNOSUPPORT: ..." when the system cannot parse it,
 * "\"...\" is not a valid IPv4 address" when it is no address). */
int orva_ipv4_setting(const char *text, uint32_t *ip);

#ifdef __cplusplus
}
#endif
#endif
