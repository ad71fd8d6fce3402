// Fallback port lists of the platform servers. A caller that fails to reach a server on
// one port asks for the next one and tries again; the lists go round endlessly.
//
// Per kind: build from a base port (false for base 0 or no memory; a second build keeps
// the list), next port in round robin (the kind's default port while not built; the nat
// list always answers its first port), the port after a given one (the first when it is
// last or absent), release (always true). The round robin goes on where it stood across a
// release and a later build. No lock: builds and releases come at library start and
// stop, when no getter runs.
#pragma once

#include <stdint.h>

bool orvasrvport_initp2pports(uint16_t base_p2pport);
uint16_t orvasrvport_getp2pport(void);
uint16_t orvasrvport_getp2pport_base_previous_port(uint16_t previous);
bool orvasrvport_deinitp2pports(void);

bool orvasrvport_initnatports(uint16_t base_natport);
uint16_t orvasrvport_getnatport(void);
uint16_t orvasrvport_getnatport_base_previous_port(uint16_t previous);
bool orvasrvport_deinitnatports(void);

bool orvasrvport_initrelayports(uint16_t base_relayport);
uint16_t orvasrvport_getrelayport(void);
uint16_t orvasrvport_getrelayport_base_previous_port(uint16_t previous);
bool orvasrvport_deinitrelayports(void);

bool orvasrvport_initvideocmsports(uint16_t base_videocmsport);
uint16_t orvasrvport_getvideocmsport(void);
uint16_t orvasrvport_getvideocmsport_base_previous_port(uint16_t previous);
bool orvasrvport_deinitvideocmsports(void);

bool orvasrvport_initconnpolicyports(uint16_t base_connpolicyport);
uint16_t orvasrvport_getconnpolicyport(void);
uint16_t orvasrvport_getconnpolicyport_base_previous_port(uint16_t previous);
bool orvasrvport_deinitconnpolicyports(void);

bool orvasrvport_initvideopolicyports(uint16_t base_videopolicyport);
uint16_t orvasrvport_getvideopolicyport(void);
uint16_t orvasrvport_getvideopolicyport_base_previous_port(uint16_t previous);
bool orvasrvport_deinitvideopolicyports(void);

// For tests and diagnostics: the number of ports of a built list (0 while not built).
int orvasrvport_countp2pports(void);
int orvasrvport_countnatports(void);
int orvasrvport_countrelayports(void);
int orvasrvport_countvideocmsports(void);
int orvasrvport_countconnpolicyports(void);
int orvasrvport_countvideopolicyports(void);
