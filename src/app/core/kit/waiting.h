// Which one to use: a cloud account command -> runCloudCallAndDelete (core/hub/cloudcalls.h)
// or runCloudCall; one call given as a function ->
// runBlockingCall; your own QThread -> runBlocking (overlay) or runBlockingDialog (modal box,
// device settings pages and editors); a wait the user may cancel, with a bound -> runCancellable.
//
// Each starts the worker and waits for it on the GUI thread in a nested event loop: the windows
// keep painting, the user starts nothing else meanwhile. None reads anything of the worker; the
// caller may read the worker's results only when the wait says it finished. A wait ended early
// (the program's loops ended, the overlay closed, "Cancel", the bound) is a failure; the worker
// may then still run (but runBlockingCall's, which it waits for) and stays the caller's to
// release once it ends. GUI thread only.
#pragma once

#include <functional>

class QObject;
class QThread;
class QWidget;
class cloudCallThread;

// Starts `worker` (inherited priority) and waits behind a loadingWidget laid over
// `overlayParent`'s contents. True only when the worker finished while we waited; the
// worker is then fully done and its result may be read.
bool runBlocking(QThread *worker, QWidget *overlayParent);

// The same behind a modal loadingWidget2 (device settings pages and editors).
bool runBlockingDialog(QThread *worker, QWidget *parent);

// Runs `call` on a thread of its own behind a loadingWidget over `overlayParent` and returns
// its result; `failure` when the wait ended early (the call is still waited for, since it
// may use the caller's data).
int runBlockingCall(std::function<int()> call, QWidget *overlayParent, int failure = -1);

// Runs a cloud command thread behind the busy overlay over `overlayParent` and returns its
// result; -1 when the wait ended before the thread did. The thread stays the caller's.
// Defined beside cloudCallThread (core/hub/cloudcalls.cpp).
int runCloudCall(cloudCallThread *thread, QWidget *overlayParent);

enum class waitEnd { Finished, Cancelled, TimedOut, Interrupted };

// Starts `worker` and waits behind a cancellableBusyDialog over `parent` until it finished
// (Finished: its results may be read), the user pressed "Cancel" or Esc (Cancelled),
// `boundMs` passed (TimedOut) or the program's loops were ended (Interrupted). On anything
// but Finished the worker still runs and stays the caller's to release once it ends.
waitEnd runCancellable(QThread *worker, QWidget *parent, int boundMs);

// Lets a worker go: it leaves its parent, no longer signals `receiver` (when given), and
// deletes itself on the thread it belongs to (the GUI thread) once it finished; a worker
// that finished already, or never started, goes at once. Nothing waits for it. The caller
// must not touch it afterwards. Whatever the worker still uses (a device, a handle, what it
// sends) it holds itself, or the caller hands it over (runRecordCall). GUI thread.
void releaseWhenDone(QThread *worker, QObject *receiver = nullptr);
