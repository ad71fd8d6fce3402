/* Every constant that the client and the simulated world must agree on: ports, paths,
 * request ids, packet kinds, limits. Both sides include this header; nothing else is
 * shared between them except the generated protobuf field tables. Keys and credentials
 * are not constants: they are settings (orva/config.h). */
#ifndef ORVA_PROTOCOL_CONSTANTS_H
#define ORVA_PROTOCOL_CONSTANTS_H

/* ---- cloud account interface ---- */

/* ---- platform protocol and connection roads ---- */

/* ---- device session and commands ---- */

/* ---- LAN search ---- */

/* ---- log-tail ---- */
#define ORVA_LOGTAIL_PORT 35102
/* Seconds a log-tail client has to answer the challenge. */
#define ORVA_LOGTAIL_ANSWER_SECONDS 3

#endif
