// Shared helpers of every test binary: a private home, paths into the tree.
#pragma once
#include <string>

namespace orvatest {

// Points HOME and the XDG folders at a fresh temporary tree, so no test reads or
// writes the user's real settings, keychain or media folders. Called by the test mains.
void usePrivateHome();
const std::string &privateHome();

std::string sourceDir();   // the project's source tree
std::string binaryDir();   // the build tree
// A folder kept after the run for screenshots and logs: <build>/test-artifacts/<name>.
std::string artifactDir(const std::string &name);

}  // namespace orvatest
