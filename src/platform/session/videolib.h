// The process-wide video library: init state, the registry of sessions and the manager
// thread that frees cleaned sessions after the free delay.
#pragma once
#include <cstddef>
#include <cstdint>

struct orvavideo;

namespace orva::session {

// The video core flag: true between a successful init and the start of the uninit.
bool video_core_running();
uint32_t library_encrypt_flag();
// Joins a session to the manager: every created session is listed until it is freed (so
// one whose start failed or never came is freed after its clean too).
void orvavideojoinmanager(orvavideo *v);
// A cleaned session: freed by the manager after the free delay, or at once when the
// library is not running (no manager that could do it later).
void registry_cleaned(orvavideo *v);
// Frees at once a record that was never handed to a caller (a start that failed after its
// record was made); its threads were joined and its link closed.
void registry_discard(orvavideo *v);
// The video-policy server: its address (host order, 0 when none was set) and port.
void video_policy_address(uint32_t *ip, uint16_t *port);
// Test hooks: sessions listed, and those the manager has freed since the process began.
size_t registry_size();
uint64_t registry_freed();
uint64_t registry_manager_passes();

}  // namespace orva::session
