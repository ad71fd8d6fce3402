// A small reader of the platform library's C++ sources that checks where each debug-log
// line leads: a line begins with the name of the function it is written in (a lambda's line
// with its enclosing function's), so a line in the log finds its code.
//
// A function may write its lines under other names, declared by a comment right before it:
//   // log name: cloudread
//   void *cloud_read(void *arg) { ... dbg("cloudread:[%lu] ...") ... }
// ("log names: a, b" for several). That is how a thread's body, or the pieces of a function
// the protocol's log readers know by one name, keep that name; a search for the name finds
// the comment next to the code. A log-name comment that precedes no function is reported.
//
// What it reads: comments, strings and preprocessor lines are told apart from code; braces
// at namespace or class level open a function body (a parameter list before them), a
// namespace or class, or an initializer. Inside a body every call of dbg, platform_log or
// a "log" function is a log line; its format is a string literal (or a choice of literals)
// whose first word (after a terminal colour sequence) is the name. A format that begins
// with "%s" takes the name from its first argument, which must be one of:
//   __func__;
//   a literal naming the function (outside any function, in a table: a function of the
//     library);
//   a local variable set once from one of these;
//   a parameter of the function: then every call of the function passes one of these in
//     its place (a helper logs under its caller's name), checked at each call site;
//   a struct field named fn: every braced initializer of a struct with that field, and
//     every assignment to a field fn, gives it one of these.
// A format that is "%s" alone prints a whole line (a table's fixed text, say) given as its
// argument, which must be one of:
//   a literal whose first word names the function, as a format's would (or the first of
//     literals written one after another);
//   nullptr (no line);
//   a struct field whose name ends in _line: every braced initializer of a struct with such
//     a field, its default value and every assignment to it give it one of these;
//   a parameter (every call passes one of these in its place) or a local set once from one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace lognames {

struct Finding {
  std::string file;
  int line = 0;
  std::string why;
};

// File name -> contents; the files are read as one tree (a helper in one file may be
// called from another).
using Sources = std::map<std::string, std::string>;

// allowed: literal texts, as written between the quotes, that may lead a line although
// they begin with no name (continuation lines of a fixed message). *lines: how many log
// calls were read.
std::vector<Finding> check(const Sources &files, const std::set<std::string> &allowed, size_t *lines = nullptr);

}  // namespace lognames
