// Fallback port lists of the platform servers. A caller that fails to reach a server on
// one port asks for the next one and tries again; the lists go round endlessly.
#pragma once

#include <stdint.h>

// Per kind: build from a base port (false for base 0 or no memory; a second build keeps
// the list), next port in round robin (the kind's default port while not built), the port
// after a given one (the first when it is last or absent), release.
#define ORVA_SRVPORT_DECLARE(kind)                                            \
  bool orvasrvport_init##kind##ports(uint16_t base);                          \
  uint16_t orvasrvport_get##kind##port(void);                                 \
  uint16_t orvasrvport_get##kind##port_base_previous_port(uint16_t previous); \
  bool orvasrvport_deinit##kind##ports(void);                                 \
  int orvasrvport_count##kind##ports(void);

ORVA_SRVPORT_DECLARE(p2p)
ORVA_SRVPORT_DECLARE(nat)
ORVA_SRVPORT_DECLARE(relay)
ORVA_SRVPORT_DECLARE(videocms)
ORVA_SRVPORT_DECLARE(connpolicy)
ORVA_SRVPORT_DECLARE(videopolicy)

#undef ORVA_SRVPORT_DECLARE
