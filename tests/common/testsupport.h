// Shared helpers of every test binary: a private home, paths into the tree.
#pragma once
#include <string>

namespace orvatest {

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
