// Test hooks of the push client (not part of the public interface): a function called
// where the read thread's reconnect and the write thread's send meet, so a test can hold
// one thread at that point while the other goes on.
#pragma once

namespace orva {
namespace internal {

enum class PushStep {
  SocketMade,  // read thread: a new connection's socket exists, its login not yet sent
  BeforeSend,  // write thread: a message and the connection for it are taken
  AfterSend,   // write thread: that send has returned
};
using PushStepHook = void (*)(PushStep step, void *user);
// Set before lib_eucpushstart, cleared after lib_eucpushstop; nullptr removes it.
void push_set_step_hook(PushStepHook hook, void *user);

}  // namespace internal
}  // namespace orva
