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

// Fixed texts that peers' log readers know as they are, although they begin with no
// function's name (as written between the quotes): the continuation lines of the
// three-line message of orvarecvudpmsg, and single lines of the HTTPS exchange, the
// cloud reader's start, the stream read, the connection pretreatment, the punch, the
// address settings, the socket wait and the video library's start; and the socket helpers'
// lines whose colour sequence is cut short (as the log readers know them) and the line of
// asterisks of the wait for writability.
const std::set<std::string> kAllowed = {
    "\\trecv_size: %u\\n",
    "\\tless than 4 Byte\\n",
    "\\tshould recv: %u\\n",
    "contentlength :%d\\n",
    "position:%d need_recv_len:%d\\n",
    "cloud->bucketname :%s\\n",
    "cloud->hostname :%s\\n",
    "cloud->filename :%s\\n",
    "recv(peer1)[%s]\\n",
    "recv(peer2)[%s]\\n",
    "recv(peer3)[%s]\\n",
    "recv(peer4)[%s]\\n",
    "msg_total %d[%d] overflow\\n",
    "GETCONNHELPINFO SUCCESS\\n",
    "recv unknown method: %s[%u]\\n",
    "recvdata from unknown host(port) %s:%u\\n",
    "p2p connection is ready\\n",
    "peer's security_key[%s] not matched[%s]\\n",
    "srcNat and dstNat between  can not punch ...!\\n",
    "tryoutsideIp failed\\n",
    "EAFNOSUPPORT: %s\\n",
    "\\\"%s\\\" is not a valid IPv4 address\\n",
    "\\\"%s\\\" is a valid IPv4 address\\n",
    "select error[%s]\\n",
    "*******************************************************************\\n",
    "36morvacreateudpsock_multicast_request fcntl non-blocking[%s]\\n",
    "36morvacreateudpsock_multicast_request_with_ttl fcntl non-blocking[%s]\\n",
    "\\33[orvacreateudpsock_multicast_request_with_ttl New Udp Socket %d, Bind to %s:%u, send to group: ",
    "***********LIB_OrvaVideoInit init suc*************\\n",
};

// One small source tree, with the exact number of findings the checker must report; the name is
// printed when the count differs.
struct SnippetCase {
  const char *name;
  lognames::Sources files;
  size_t findings;  // how many lines the checker must report
};

// A count of 0 marks a form the checker must accept, and 1 or 2 a form it must reject. Some cases
// add a function only to make a name exist: "bar" still fails inside foo. "a local chosen between
// two names" fails on "bar", while the same choice passes once "log names: foo_a, foo_b" declares
// both names.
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
    {"a local chosen between two declared names",
     {{"a.cpp",
       "// log names: foo_a, foo_b\n"
       "void foo(bool m) { const char *fn = m ? \"foo_a\" : \"foo_b\"; dbg(\"%s x\\n\", fn); }"}},
     0},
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
    {"a thread's line under the thread's declared name",
     {{"a.cpp", "// log name: cloudread\nvoid *cloud_read(void *a) { dbg(\"cloudread:[%lu] x\\n\", 1ul); }"}},
     0},
    {"a declared name and the function's own both lead",
     {{"a.cpp",
       "// The reader thread.\n// log name: cloudread\nstatic void *cloud_read(void *a) {\n"
       "  dbg(\"cloud_read x\\n\"); dbg(\"cloudread y\\n\"); }"}},
     0},
    {"a thread name the function does not declare",
     {{"a.cpp", "// log name: cloudread\nvoid *cloud_read(void *a) { dbg(\"cloudparse:[%lu] x\\n\", 1ul); }"}},
     1},
    {"a declared name is the next function's only",
     {{"a.cpp", "// log name: videoread\nvoid video_read() {}\nvoid resync() { dbg(\"videoread x\\n\"); }"}},
     1},
    {"several declared names, also for a helper's name and a table",
     {{"a.cpp",
       "static void h(const char *fn) { dbg(\"%s x\\n\", fn); }\n"
       "// log names: orvacloudreadvideo, orvacloudreadaudio\n"
       "void read(bool v) { h(\"orvacloudreadaudio\"); dbg(\"orvacloudreadvideo y\\n\"); }\n"
       "struct Spec { const char *fn; };\nconst Spec kT[] = {{\"orvacloudreadvideo\"}};"}},
     0},
    {"a declared name given to a helper from another function",
     {{"a.cpp",
       "static void h(const char *fn) { dbg(\"%s x\\n\", fn); }\n"
       "// log name: videohb\nvoid video_hb() {}\nvoid video_flow() { h(\"videohb\"); }"}},
     1},
    {"a log-name comment before no function",
     {{"a.cpp", "// log name: videoflow\nint g_flow = 0;\nvoid video_flow() { dbg(\"video_flow x\\n\"); }"}},
     1},
    {"a comment that only mentions a log name",
     {{"a.cpp", "// The log name: videoflow is kept.\nvoid video_flow() { dbg(\"videoflow x\\n\"); }"}},
     1},
    {"whole lines in a table's fields, one leading nowhere",
     {{"a.cpp",
       "struct Spec { const char *fn; const char *queue_line; const char *decode_line = nullptr; };\n"
       "const Spec kT[] = {{\"OrvaA\", \"OrvaA  write a failed\\n\"}, {\"OrvaB\", \"Orva B failed\\n\"}};\n"
       "void run(const Spec &c) { dbg(\"%s\", c.queue_line); if (c.decode_line) dbg(\"%s\", c.decode_line); }\n"
       "int OrvaA() { return 0; }\nint OrvaB() { return 0; }"}},
     1},
    {"whole lines handed to a helper, by literal, choice and nullptr",
     {{"a.cpp",
       "static int h(const char *missing_line) { if (missing_line) dbg(\"%s\", missing_line); return 3000; }\n"
       "int foo(const char *a) { return h(!a ? \"foo a invalid\\n\" : nullptr); }\n"
       "int bar() { return h(\"baz x invalid\\n\"); }"}},
     1},
    {"a whole line assigned to a field, and a line that is no field's",
     {{"a.cpp",
       "struct X { const char *err_line; const char *text; };\n"
       "void foo(X *x) { x->err_line = \"foo x\\n\"; x->err_line = \"%s y\\n\"; dbg(\"%s\", x->text); }"}},
     2},
    {"a line in a table's lambda names a function of the library",
     {{"a.cpp",
       "const Entry kE[] = {{\"a\", [] { dbg(\"foo x\\n\"); }}, {\"b\", [] { dbg(\"nope x\\n\"); }}};\n"
       "void foo() {}"}},
     1},
};

// Each case runs alone, without the line count. Every finding is listed as file:line: why, so a
// wrong count shows what was reported.
TEST(LogNames, TheCheckerTellsNamedLinesFromOthers) {
  for (const SnippetCase &c : kSnippets) {
    const auto found = lognames::check(c.files, kAllowed);
    std::string list;
    for (const auto &f : found) list += "\n  " + f.file + ":" + std::to_string(f.line) + ": " + f.why;
    EXPECT_EQ(found.size(), c.findings) << c.name << list;
  }
}

// Walks dir recursively and stores each .cpp or .h file under rel plus its name, so keys read
// "src/platform/...". ASSERT_NE only ends this call, so a directory that will not open leaves the
// tree short; the size check in the caller catches that.
void readTree(const std::string &dir, const std::string &rel, lognames::Sources *out) {
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  // readdir gives no fixed order; Sources is a map, so the result is the same in any order.
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    // Skipping "." and ".." keeps the recursion from looping back on itself.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    // Entries that stat cannot read are skipped.
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Each directory level adds its name and a slash to the key prefix.
      readTree(path, rel + name + "/", out);
    } else if (name.size() > 4 &&
               (name.compare(name.size() - 4, 4, ".cpp") == 0 || name.compare(name.size() - 2, 2, ".h") == 0)) {
      // The whole file is read into one string through its stream buffer.
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      (*out)[rel + name] = text.str();
    }
  }
  // Only reached with an open directory, since a failed open has already returned.
  closedir(d);
}

// Both lower bounds keep a pass from meaning nothing. Over 50 files shows the tree was found, and
// over 600 log calls shows the reader saw the library's calls rather than reporting no findings
// for no lines.
TEST(LogNames, EveryPlatformLogLineBeginsWithItsFunctionsName) {
  lognames::Sources tree;
  readTree(orvatest::sourceDir() + "/src/platform", "src/platform/", &tree);
  ASSERT_GT(tree.size(), 50u);
  size_t lines = 0;
  const auto found = lognames::check(tree, kAllowed, &lines);
  EXPECT_GT(lines, 600u) << "the reader missed the library's log calls";
  std::string list;
  for (const auto &f : found) list += "\n  " + f.file + ":" + std::to_string(f.line) + ": " + f.why;
  // Every line that leads nowhere is listed with its file, line and reason.
  EXPECT_TRUE(found.empty()) << found.size() << " log lines lead nowhere:" << list;
}

}  // namespace
