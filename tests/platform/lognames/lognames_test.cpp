// Every debug-log line of the platform library begins with the name of the function it is
// written in (see lognames.h for what counts), so a line in a log leads to its code. The
// checker is tried first on small sources that must pass or fail, then on src/platform.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "lognames.h"
#include "testsupport.h"

namespace {

// Continuation lines of the fixed three-line message of orvarecvudpmsg, which peers'
// log readers know as it is.
const std::set<std::string> kAllowed = {"\\trecv_size: %u\\n", "\\tless than 4 Byte\\n", "\\tshould recv: %u\\n"};

struct SnippetCase {
  const char *name;
  lognames::Sources files;
  size_t findings;  // how many lines the checker must report
};

const SnippetCase kSnippets[] = {
    {"a line with its function's name", {{"a.cpp", "void foo() { dbg(\"foo started\\n\"); }"}}, 0},
    {"a line with another name", {{"a.cpp", "void foo() { dbg(\"bar started\\n\"); }\nvoid bar() {}"}}, 1},
    {"a line with no name", {{"a.cpp", "void foo(int n) { dbg(\"%d left\\n\", n); }"}}, 1},
    {"a colour sequence before the name", {{"a.cpp", "void foo() { dbg(\"\\33[31mfoo red\\33[0m\\n\"); }"}}, 0},
    {"the name glued to a colon", {{"a.cpp", "void foo() { dbg(\"foo:[%lu] start\\n\", 1ul); }"}}, 0},
    {"a lambda's line names the enclosing function",
     {{"a.cpp", "void foo() { auto f = [] { dbg(\"foo in a lambda\\n\"); }; f(); }"}},
     0},
    {"a lambda's line with the lambda's variable", {{"a.cpp", "void foo() { auto f = [] { dbg(\"f x\\n\"); }; }"}}, 1},
    {"__func__", {{"a.cpp", "void foo() { dbg(\"%s failed\\n\", __func__); }"}}, 0},
    {"a local set from __func__", {{"a.cpp", "void foo() { const char *fn = __func__; dbg(\"%s x\\n\", fn); }"}}, 0},
    {"a local set from the right literal",
     {{"a.cpp", "void foo() { const char *fn = \"foo\"; dbg(\"%s x\\n\", fn); }"}},
     0},
    {"a local set from a wrong literal",
     {{"a.cpp", "void foo() { const char *fn = \"foo_old\"; dbg(\"%s x\\n\", fn); }"}},
     1},
    {"a local chosen between two names",
     {{"a.cpp", "void foo(bool m) { const char *fn = m ? \"foo\" : \"bar\"; dbg(\"%s x\\n\", fn); }"}},
     1},
    {"the name glued to %s", {{"a.cpp", "void foo(const char *p) { dbg(\"%sstart\\n\", p); }"}}, 1},
    {"a format that is no literal", {{"a.cpp", "void foo(int f) { dbg(texts[f], 1); }"}}, 1},
    {"a choice of two formats with the name",
     {{"a.cpp", "void foo(bool b) { dbg(b ? \"foo a\\n\" : \"foo b\\n\"); }"}},
     0},
    {"a choice with one wrong format", {{"a.cpp", "void foo(bool b) { dbg(b ? \"foo a\\n\" : \"fo b\\n\"); }"}}, 1},
    {"an allowed continuation line", {{"a.cpp", "void foo(unsigned n) { dbg(\"\\trecv_size: %u\\n\", n); }"}}, 0},
    {"braces and calls in comments and strings",
     {{"a.cpp", "void foo() { /* } dbg(\"bar\"); */ dbg(\"foo } {\\n\"); // dbg(\"baz\")\n}"}},
     0},
    {"macros and directives before a function",
     {{"a.cpp", "#define M { dbg(\"zzz\"); }\nORVA_DECODER(X)\nvoid foo() { dbg(\"foo\\n\"); }"}},
     0},
    {"a template function",
     {{"a.cpp", "template <void *(*Fn)(void *)>\nvoid *waking(void *a) { dbg(\"waking\\n\"); }"}},
     0},
    {"a member function in its class",
     {{"a.cpp", "namespace { struct A { int x; void run() const { dbg(\"run x\\n\"); } }; }"}},
     0},
    {"a member function defined outside", {{"a.cpp", "void A::run() { dbg(\"A::run x\\n\"); dbg(\"run y\\n\"); }"}}, 0},
    {"a constructor with member initializers",
     {{"a.cpp", "A::A(int v) : x(v), y{v} { dbg(\"A made\\n\"); }\nvoid B::go() { dbg(\"A x\\n\"); }"}},
     1},
    {"platform_log and log functions",
     {{"a.cpp", "void foo(LogFn log) { platform_log(\"foo a\\n\"); log(\"foo b\\n\"); c->log(\"bar\\n\"); }"}},
     1},
    {"a helper logs under its callers' names",
     {{"a.cpp",
       "static int h(int fd, const char *fn) { dbg(\"%s failed\\n\", fn); return -1; }\n"
       "void foo() { h(1, __func__); }\nvoid bar() { h(2, \"bar\"); }"}},
     0},
    {"a helper given a wrong name",
     {{"a.cpp", "static int h(const char *fn) { dbg(\"%s failed\\n\", fn); return -1; }\nvoid bar() { h(\"baz\"); }"}},
     1},
    {"a helper of a helper",
     {{"a.cpp",
       "void h(const char *fn) { dbg(\"%s x\\n\", fn); }\nvoid g(const char *name) { h(name); }\n"
       "void foo() { g(__func__); }\nvoid bar() { g(\"foo\"); }"}},
     1},
    {"a helper called from another file",
     {{"a.cpp", "int tries(const char *name) { dbg(\"%s socket\\n\", name); return 0; }"},
      {"b.cpp", "void foo() { tries(__func__); }\nvoid bar() { tries(\"tries\"); }"}},
     1},
    {"a struct field fn set in a table and by a builder",
     {{"a.cpp",
       "struct Spec { const char *fn; int n; };\n"
       "constexpr Spec spec(const char *fn, int n) { Spec s{fn, n}; return s; }\n"
       "const Spec kTable[] = {spec(\"OrvaA\", 1), {\"OrvaB\", 2}, {\"OrvaC\", 3}};\n"
       "void run(const Spec &c) { dbg(\"%s failed\\n\", c.fn); }\nint OrvaA() { return 0; }\n"
       "int OrvaB() { return 0; }"}},
     1},
    {"a struct field fn with a default value",
     {{"a.cpp", "struct P { const char *fn = \"orvaold\"; int n = 0; };\nvoid go(P &p) { dbg(\"%s x\\n\", p.fn); }"}},
     1},
    {"a struct field fn assigned",
     {{"a.cpp", "struct X { int a; const char *fn; };\nvoid foo(X *x) { x->fn = \"bar\"; }"}},
     1},
    {"a table entry names a function of another file",
     {{"a.cpp", "struct Spec { const char *fn; };\nconst Spec kT[] = {{\"OrvaA\"}, {\"OrvaZ\"}};"},
      {"b.cpp", "int OrvaA() { return 0; }"}},
     1},
    {"a line in a table's lambda names a function of the library",
     {{"a.cpp",
       "const Entry kE[] = {{\"a\", [] { dbg(\"foo x\\n\"); }}, {\"b\", [] { dbg(\"nope x\\n\"); }}};\n"
       "void foo() {}"}},
     1},
};

TEST(LogNames, TheCheckerTellsNamedLinesFromOthers) {
  for (const SnippetCase &c : kSnippets) {
    const auto found = lognames::check(c.files, kAllowed);
    std::string list;
    for (const auto &f : found) list += "\n  " + f.file + ":" + std::to_string(f.line) + ": " + f.why;
    EXPECT_EQ(found.size(), c.findings) << c.name << list;
  }
}

void readTree(const std::string &dir, const std::string &rel, lognames::Sources *out) {
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      readTree(path, rel + name + "/", out);
    } else if (name.size() > 4 &&
               (name.compare(name.size() - 4, 4, ".cpp") == 0 || name.compare(name.size() - 2, 2, ".h") == 0)) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      (*out)[rel + name] = text.str();
    }
  }
  closedir(d);
}

TEST(LogNames, EveryPlatformLogLineBeginsWithItsFunctionsName) {
  lognames::Sources tree;
  readTree(orvatest::sourceDir() + "/src/platform", "src/platform/", &tree);
  ASSERT_GT(tree.size(), 50u);
  size_t lines = 0;
  const auto found = lognames::check(tree, kAllowed, &lines);
  EXPECT_GT(lines, 600u) << "the reader missed the library's log calls";
  std::string list;
  for (const auto &f : found) list += "\n  " + f.file + ":" + std::to_string(f.line) + ": " + f.why;
  EXPECT_TRUE(found.empty()) << found.size() << " log lines lead nowhere:" << list;
}

}  // namespace
