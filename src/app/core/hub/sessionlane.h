// The ordered road of one device session's own stream commands: starts and stops of live
// video, SD-card replay, sound and talk, and last of all the session's clean. They run one
// after another on the lane's thread in the order they were given, so a stop never
// overtakes the start before it nor a start the stop before it, and nothing runs on the
// handle once the clean ran.
//
// Made by the device when its session is logged in; the device closes it at logout and
// hands it to the logout's orvaUnloginThread, which lets what the lane still holds run, then
// sends the owed stops and cleans the session. Workers waiting for a start hold the lane (a
// shared pointer), never the device. The thread ends by itself once closed and drained;
// nobody joins it. Any thread may post or close; call() and drain() wait and belong on
// worker threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "orva/video.h"

class sessionLane : public std::enable_shared_from_this<sessionLane> {
 public:
  // The lane of a live session; its thread starts at once.
  static std::shared_ptr<sessionLane> open(orvavideo *handle);
  ~sessionLane();

  orvavideo *handle() const { return m_handle; }
  // Queues a command that needs no answer (a stop). False when the lane is closed.
  bool post(std::function<void(orvavideo *)> command);
  // Runs `command` in its turn and returns its result; `gone` when the lane was closed
  // before its turn came (a start is not sent on a session that is being cleaned), or when
  // `cancel` was set before (see dropCancelled).
  using cancelFlag = std::shared_ptr<std::atomic<bool>>;
  int call(std::function<int(orvavideo *)> command, int gone = 3001, cancelFlag cancel = {});
  // Calls whose cancel flag is set and that were not sent yet return `gone` now.
  void dropCancelled();
  // No command is taken any more: starts still waiting are dropped, later posts refused;
  // the stops posted before still run in order. Never waits. The session's clean is then
  // the closer's (drain(), the owed stops, COrvaClean, cleaned()).
  void close();
  // After close(), on the thread that will clean: waits until the lane ran what it still
  // held and returns true; returns false at once when, at close(), a command was waiting
  // for the device (a silent one holds it for the reply time-out): then the clean must come
  // now, which ends that wait, and nothing else is sent.
  bool drain();
  // The closer has cleaned the session (any thread).
  void cleaned();
  bool isClosed() const;
  // Commands run so far (tests).
  int done() const;

  // Lanes closed whose clean has not run yet (or whose thread is still in a command); waits
  // up to `ms` until none (any thread; the hub before it takes the device library down).
  static int closing();
  static bool waitAll(int ms);

 private:
  struct job {
    std::function<void()> run;
    std::function<void()> drop;  // a start dropped by close() or its cancel flag
    cancelFlag cancel;
  };
  explicit sessionLane(orvavideo *handle);
  void loop();
  // One of those that end a closed lane (its thread, the clean) is done.
  void endedOne();

  orvavideo *const m_handle;
  mutable std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<job> m_jobs;  // guarded by m_mutex, like the three below
  bool m_closed = false;
  bool m_busy = false;      // a command runs now
  bool m_cleanNow = false;  // at close() a command waited for the device
  int m_ending = 0;         // those still to end once closed: the thread, and the clean
  int m_done = 0;
};
