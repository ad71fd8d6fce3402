// Every fuzz target over its checked-in inputs: the reproducers of faults found by fuzzing
// (fuzz/regressions/<target>/, each mended) and the seed corpus (fuzz/corpus/<target>/).
// A harness aborts on a disagreement of its two paths, so a fault that comes back fails
// here in the normal build, not only in the fuzz build.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay.h"
#include "testsupport.h"

namespace {

std::vector<std::string> filesIn(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Replay : public ::testing::TestWithParam<size_t> {};

TEST_P(Replay, RegressionsAndCorpus) {
  const FuzzTarget &t = kFuzzTargets[GetParam()];
  if (t.init) {
    char arg0[] = "replay";
    char *args[] = {arg0, nullptr};
    int argc = 1;
    char **argv = args;
    t.init(&argc, &argv);
  }
  size_t corpus = 0;
  for (const char *kind : {"regressions", "corpus"}) {
    for (const std::string &path : filesIn(orvatest::sourceDir() + "/fuzz/" + kind + "/" + t.name)) {
      SCOPED_TRACE(path);
      std::ifstream f(path, std::ios::binary);
      ASSERT_TRUE(f) << path;
      const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // A copy of exactly the input's size, so a read past its end shows under ASan.
      std::vector<uint8_t> exact(data);
      t.one(exact.data(), exact.size());
      if (std::string(kind) == "corpus") ++corpus;
    }
  }
  EXPECT_GT(corpus, 0u) << "fuzz/corpus/" << t.name << " is empty";
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::Range<size_t>(0, kFuzzTargetCount),
                         [](const ::testing::TestParamInfo<size_t> &i) {
                           return std::string(kFuzzTargets[i.param].name);
                         });

}  // namespace
