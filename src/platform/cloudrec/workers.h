// Threads for the playbacks' reader and parser. A thread whose playback ended waits a while
// for the next playback instead of ending: a TLS handshake on a fresh thread costs far more
// than on one that made handshakes before (the TLS library keeps its elliptic-curve tables
// per thread), and so does a fresh thread's first memory. Each playing run still has its
// own reader and parser thread for as long as it plays.
#pragma once

namespace cloudrec {

using WorkFn = void *(*)(void *);

// Runs work(arg) on a waiting thread, or on a new (detached) one; false when no thread can
// be started. Nobody joins: a run's end is told by the run itself.
bool run_on_thread(WorkFn work, void *arg);

}  // namespace cloudrec
