// Shared helpers of every test binary: a private home, paths into the tree.
#pragma once
#include <chrono>
#include <string>

namespace orvatest {

// The one deadline of every wait for something that will happen: it ends the wait only on
// a hang, so a busy machine may take as long as it needs, and the wait still returns the
// moment its condition holds. A wait that shows something does NOT happen is short and
// says so where it stands.
constexpr int kHangMs = 60000;
// The same, for waits that take a std::chrono duration or a budget in microseconds.
constexpr std::chrono::milliseconds kHang{kHangMs};
constexpr unsigned kHangUs = unsigned(kHangMs) * 1000u;

// Points HOME and the XDG folders at a fresh temporary tree, so no test reads or
// writes the user's real settings, keychain or media folders. Called by the test mains.
void usePrivateHome();
const std::string &privateHome();

std::string sourceDir();  // the project's source tree
std::string binaryDir();  // the build tree
// A folder kept after the run for screenshots and logs: <build>/test-artifacts/<name>.
std::string artifactDir(const std::string &name);

// The entries of a folder, dot files left out: with /proc/self/task the threads of this
// process, with /proc/self/fd its open descriptors.
int countEntries(const char *dir);

}  // namespace orvatest
