#include "lognames.h"

#include <cctype>
#include <cstring>

namespace lognames {
namespace {

// ---- tokens ----

enum class Kind { Ident, String, Char, Number, Punct };

struct Token {
  Kind kind;
  std::string text;  // a literal's text as written between its quotes
  int line;
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A "// log name: a" or "// log names: a, b" comment: the names the function that follows
// writes its lines under besides its own.
struct LogNames {
  int line;
  size_t next;  // the first token after the comment
  std::vector<std::string> names;
  bool used = false;
};

// The names of a log-name comment's text (after the slashes); false for any other comment.
bool logNamesComment(const std::string &text, std::vector<std::string> *names) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  const std::string rest = text.substr(i);
  size_t colon;
  if (rest.compare(0, 10, "log name: ") == 0)
    colon = 9;
  else if (rest.compare(0, 11, "log names: ") == 0)
    colon = 10;
  else
    return false;
  names->clear();
  std::string name;
  for (size_t k = colon + 1; k <= rest.size(); ++k) {
    const char c = k < rest.size() ? rest[k] : ',';
    if (identChar(c)) {
      name += c;
    } else if (c == ',' || c == ' ' || c == '\r') {
      if (!name.empty()) names->push_back(name);
      name.clear();
    } else {
      return false;  // anything but names and commas: not such a comment
    }
  }
  return !names->empty();
}

std::vector<Token> tokenize(const std::string &s, std::vector<LogNames> *notes) {
  std::vector<Token> out;
  const size_t n = s.size();
  size_t i = 0;
  int line = 1;
  bool lineStart = true;
  auto countLines = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (s[k] == '\n') ++line;
  };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {  // a directive, with its continuation lines
      while (i < n && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      const size_t from = i + 2;
      while (i < n && s[i] != '\n') ++i;
      std::vector<std::string> names;
      if (notes && logNamesComment(s.substr(from, i - from), &names)) notes->push_back({line, out.size(), names});
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? n : end + 2;
      countLines(i, stop);
      i = stop;
      continue;
    }
    lineStart = false;
    if (c == 'R' && i + 1 < n && s[i + 1] == '"') {  // raw string
      const size_t open = s.find('(', i + 2);
      if (open != std::string::npos) {
        const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
        const size_t end = s.find(close, open);
        const size_t stop = end == std::string::npos ? n : end;
        out.push_back({Kind::String, s.substr(open + 1, stop - open - 1), line});
        countLines(i, stop);
        i = stop == n ? n : stop + close.size();
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && s[j] != c && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      out.push_back({c == '"' ? Kind::String : Kind::Char, s.substr(i + 1, std::min(j, n) - i - 1), line});
      i = j + 1;
      continue;
    }
    if (identStart(c)) {
      size_t j = i;
      while (j < n && identChar(s[j])) ++j;
      out.push_back({Kind::Ident, s.substr(i, j - i), line});
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < n && (identChar(s[j]) || s[j] == '.' || s[j] == '\'' ||
                       ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E' || s[j - 1] == 'p'))))
        ++j;
      out.push_back({Kind::Number, s.substr(i, j - i), line});
      i = j;
      continue;
    }
    if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      out.push_back({Kind::Punct, "::", line});
      i += 2;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '>') {
      out.push_back({Kind::Punct, "->", line});
      i += 2;
      continue;
    }
    out.push_back({Kind::Punct, std::string(1, c), line});
    ++i;
  }
  return out;
}

// ---- the structure of one file ----

struct Function {
  std::string name;       // as called
  std::string qualified;  // with its namespaces and classes ("orva::A::run")
  std::string display;    // with its class, if any ("A::run"): how a line names it
  std::vector<std::string> params;
  std::set<std::string> logNames;  // declared by a log-name comment before it
  size_t open = 0, close = 0;      // its body's braces
};

struct File {
  std::string name;
  std::vector<Token> t;
  std::vector<long> match;  // the partner of each bracket, -1 otherwise
  std::vector<int> owner;   // the function a token's body belongs to, -1 outside any
  std::vector<Function> functions;
  std::vector<LogNames> notes;
  std::set<std::string> defined;  // names and qualified names of its functions
  // Initializer braces outside any function (tables): their calls and logs are checked too.
  std::vector<std::pair<size_t, size_t>> inits;
  std::vector<bool> code;  // in a body or such an initializer
  // Structs with a field named fn, and the field's place among the struct's fields.
  std::map<std::string, size_t> fnStructs;
  // Structs with fields that hold whole lines (named *_line), and those fields' places.
  std::map<std::string, std::vector<size_t>> lineStructs;
  std::set<std::string> namespaces;                     // every namespace name of the tree
  std::vector<std::pair<size_t, size_t>> fnDefaults;    // default values of fields fn
  std::vector<std::pair<size_t, size_t>> lineDefaults;  // default values of fields *_line

  bool is(size_t i, const char *p) const { return i < t.size() && t[i].kind == Kind::Punct && t[i].text == p; }
  bool ident(size_t i, const char *w) const { return i < t.size() && t[i].kind == Kind::Ident && t[i].text == w; }
  bool inCode(size_t i) const { return code[i]; }
};

void matchBrackets(File &f) {
  f.match.assign(f.t.size(), -1);
  std::vector<size_t> stack;
  for (size_t i = 0; i < f.t.size(); ++i) {
    if (f.t[i].kind != Kind::Punct) continue;
    const std::string &p = f.t[i].text;
    if (p == "(" || p == "[" || p == "{") {
      stack.push_back(i);
    } else if ((p == ")" || p == "]" || p == "}") && !stack.empty()) {
      f.match[i] = long(stack.back());
      f.match[stack.back()] = long(i);
      stack.pop_back();
    }
  }
}

size_t after(const File &f, size_t open) { return f.match[open] < 0 ? f.t.size() : size_t(f.match[open]) + 1; }

// Top-level pieces of the bracket group at open, split at commas: [first, last) ranges.
std::vector<std::pair<size_t, size_t>> splitGroup(const File &f, size_t open) {
  std::vector<std::pair<size_t, size_t>> parts;
  if (f.match[open] < 0) return parts;
  const size_t close = size_t(f.match[open]);
  size_t start = open + 1;
  for (size_t i = open + 1; i < close; ++i) {
    if (f.match[i] >= 0 && size_t(f.match[i]) > i) {
      i = size_t(f.match[i]);
      continue;
    }
    if (f.is(i, ",")) {
      parts.push_back({start, i});
      start = i + 1;
    }
  }
  if (start < close || !parts.empty()) parts.push_back({start, close});
  return parts;
}

// The name a declaration piece declares: its last identifier before a default value or an
// array bound.
std::string declaredName(const File &f, size_t from, size_t to) {
  std::string name;
  for (size_t i = from; i < to; ++i) {
    if (f.is(i, "=")) break;
    if (f.match[i] >= 0 && size_t(f.match[i]) > i && f.is(i, "[")) break;
    if (f.match[i] >= 0 && size_t(f.match[i]) > i) {
      i = size_t(f.match[i]);
      continue;
    }
    if (f.t[i].kind == Kind::Ident) name = f.t[i].text;
  }
  return name;
}

const std::set<std::string> kNotNames = {"if",       "while",         "for",           "switch",  "return",
                                         "sizeof",   "catch",         "decltype",      "alignas", "alignof",
                                         "noexcept", "static_assert", "__attribute__", "defined"};
const std::set<std::string> kQualifiers = {"const", "noexcept", "override", "final", "mutable", "volatile"};

// Whether tokens [from, to) before a brace are a function's head; fills fn's names and
// parameters.
bool functionHead(const File &f, size_t from, size_t to, const std::vector<std::string> &scopes, Function *fn) {
  // template <...> prefixes
  while (from < to && f.ident(from, "template") && f.is(from + 1, "<")) {
    int depth = 0;
    size_t i = from + 1;
    for (; i < to; ++i) {
      if (f.is(i, "<")) ++depth;
      if (f.is(i, ">") && --depth == 0) break;
      if (f.match[i] >= 0 && size_t(f.match[i]) > i) i = size_t(f.match[i]);
    }
    from = i + 1;
  }
  // The parameter list is the last top-level group before the body or a constructor's
  // member initializers.
  long params = -1, cut = long(to);
  for (size_t i = from; i < to; ++i) {
    if (f.is(i, "(") && f.match[i] >= 0) {
      params = long(i);
      i = size_t(f.match[i]);
      continue;
    }
    if (f.match[i] >= 0 && size_t(f.match[i]) > i) {
      i = size_t(f.match[i]);
      continue;
    }
    if (f.is(i, ":") && params >= 0) {
      cut = long(i);
      break;
    }
  }
  if (params < 0) return false;
  for (size_t i = size_t(f.match[size_t(params)]) + 1; i < size_t(cut); ++i) {
    if (f.is(i, "->")) break;  // a trailing return type
    if (f.is(i, "&")) continue;
    if (f.t[i].kind == Kind::Ident && kQualifiers.count(f.t[i].text)) continue;
    return false;
  }
  const size_t p = size_t(params);
  if (p == 0 || f.t[p - 1].kind != Kind::Ident || kNotNames.count(f.t[p - 1].text)) return false;
  fn->name = f.t[p - 1].text;
  std::string q = fn->name;
  size_t k = p - 1;
  while (k >= 2 && f.is(k - 1, "::") && f.t[k - 2].kind == Kind::Ident) {
    q = f.t[k - 2].text + "::" + q;
    k -= 2;
  }
  if (k >= 1 && f.is(k - 1, "~")) fn->name = "~" + fn->name;
  if (k + 1 < p - 1 && !f.namespaces.count(f.t[p - 3].text))
    fn->display = f.t[p - 3].text + "::" + fn->name;  // written as Class::name
  else if (!scopes.empty() && scopes.back().compare(0, 6, "class:") == 0)
    fn->display = scopes.back().substr(6) + "::" + fn->name;
  else
    fn->display = fn->name;
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
    q = (it->compare(0, 6, "class:") == 0 ? it->substr(6) : *it) + "::" + q;
  fn->qualified = q;
  for (const auto &part : splitGroup(f, p)) fn->params.push_back(declaredName(f, part.first, part.second));
  return true;
}

void scanScope(File &f, size_t from, size_t to, std::vector<std::string> &scopes);

// A field that holds a whole log line: its name ends in _line.
bool isLineField(const std::string &name) { return name.size() > 5 && name.compare(name.size() - 5, 5, "_line") == 0; }

// A struct or class body: its field named fn, if any, and what it defines.
void scanClass(File &f, const std::string &name, size_t open, std::vector<std::string> &scopes) {
  const size_t close = size_t(f.match[open]);
  size_t field = 0, start = open + 1;
  for (size_t i = open + 1; i < close; ++i) {
    if ((f.ident(i, "public") || f.ident(i, "private") || f.ident(i, "protected")) && f.is(i + 1, ":")) {
      start = i + 2;
      ++i;
      continue;
    }
    if (f.is(i, "(") || f.is(i, "[")) {
      i = after(f, i) - 1;
      continue;
    }
    if (f.is(i, "{")) {  // a member function's body or a member's initializer
      i = after(f, i) - 1;
      if (!f.is(i + 1, ";")) start = i + 1;  // a function body ends its declaration
      continue;
    }
    if (f.is(i, ";")) {
      bool function = false, data = true;
      for (size_t k = start; k < i; ++k) {
        if (f.ident(k, "using") || f.ident(k, "typedef") || f.ident(k, "static") || f.ident(k, "friend") ||
            f.ident(k, "enum") || f.ident(k, "struct") || f.ident(k, "class"))
          data = false;
        if (f.is(k, "(") && !f.is(k + 1, "*")) function = true;
        if (f.is(k, "=")) break;
      }
      if (data && !function && start < i) {
        // One declaration may declare several fields ("int a, b;").
        size_t piece = start;
        for (size_t k = start; k <= i; ++k) {
          if (k < i && f.match[k] >= 0 && size_t(f.match[k]) > k) {
            k = size_t(f.match[k]);
            continue;
          }
          if (k == i || f.is(k, ",")) {
            const std::string declared = declaredName(f, piece, k);
            if (declared == "fn") {
              f.fnStructs[name] = field;
              for (size_t e = piece; e < k; ++e)  // a default value
                if (f.is(e, "=")) f.fnDefaults.push_back({e + 1, k});
            } else if (isLineField(declared)) {
              f.lineStructs[name].push_back(field);
              for (size_t e = piece; e < k; ++e)
                if (f.is(e, "=")) f.lineDefaults.push_back({e + 1, k});
            }
            ++field;
            piece = k + 1;
          }
        }
      }
      start = i + 1;
    }
  }
  scopes.push_back("class:" + name);
  scanScope(f, open + 1, close, scopes);
  scopes.pop_back();
}

// Tokens [from, to) outside any function: finds bodies, classes, namespaces, initializers.
void scanScope(File &f, size_t from, size_t to, std::vector<std::string> &scopes) {
  size_t seg = from;
  for (size_t i = from; i < to; ++i) {
    if (f.is(i, ";")) {
      seg = i + 1;
      continue;
    }
    if ((f.ident(i, "public") || f.ident(i, "private") || f.ident(i, "protected")) && f.is(i + 1, ":")) {
      seg = i + 2;
      ++i;
      continue;
    }
    if ((f.is(i, "(") || f.is(i, "[")) && f.match[i] >= 0) {
      i = size_t(f.match[i]);
      continue;
    }
    if (!f.is(i, "{") || f.match[i] < 0) continue;
    const size_t close = size_t(f.match[i]);
    bool assigned = false;
    for (size_t k = seg; k < i; ++k) {
      if (f.match[k] >= 0 && size_t(f.match[k]) > k) {
        k = size_t(f.match[k]);
        continue;
      }
      if (f.is(k, "=")) assigned = true;
    }
    Function fn;
    size_t first = seg;
    while (first < i && (f.ident(first, "template") || f.ident(first, "typedef"))) {
      if (f.ident(first, "template") && f.is(first + 1, "<")) {
        int depth = 0;
        for (++first; first < i; ++first) {
          if (f.is(first, "<")) ++depth;
          if (f.is(first, ">") && --depth == 0) break;
        }
      }
      ++first;
    }
    const bool scopeWord = f.ident(first, "namespace") || f.ident(first, "struct") || f.ident(first, "class") ||
                           f.ident(first, "union") || f.ident(first, "enum") ||
                           (f.ident(first, "extern") && first + 1 < i && f.t[first + 1].kind == Kind::String);
    // A member initialized in braces in a constructor's initializer list: the body follows.
    bool initList = false;
    for (size_t k = seg, paren = 0; k < i; ++k) {
      if (f.is(k, "(") && f.match[k] >= 0) {
        paren = 1;
        k = size_t(f.match[k]);
        continue;
      }
      if (f.is(k, ":") && paren) initList = true;
    }
    if (initList && !assigned && i > 0 && f.t[i - 1].kind == Kind::Ident) {
      i = close;
      continue;
    }
    if (!assigned && functionHead(f, seg, i, scopes, &fn)) {
      fn.open = i;
      fn.close = close;
      for (LogNames &note : f.notes)
        if (note.next == seg) {
          fn.logNames.insert(note.names.begin(), note.names.end());
          note.used = true;
        }
      const int index = int(f.functions.size());
      for (size_t k = i + 1; k < close; ++k) f.owner[k] = index;
      f.defined.insert(fn.name);
      f.defined.insert(fn.qualified);
      f.defined.insert(fn.display);
      f.functions.push_back(fn);
    } else if (!assigned && scopeWord) {
      std::string name;
      for (size_t k = first + 1; k < i && name.empty(); ++k)
        if (f.t[k].kind == Kind::Ident && f.t[k].text != "class" && f.t[k].text != "alignas") name = f.t[k].text;
      if (f.ident(first, "namespace") || f.ident(first, "extern") || f.ident(first, "enum")) {
        if (f.ident(first, "namespace") && !name.empty()) scopes.push_back(name);
        scanScope(f, i + 1, close, scopes);
        if (f.ident(first, "namespace") && !name.empty()) scopes.pop_back();
      } else {
        scanClass(f, name, i, scopes);
      }
    } else {
      f.inits.push_back({i, close});
    }
    i = close;
    seg = close + 1;
  }
}

// ---- the check ----

struct Checker {
  std::vector<File> files;
  std::set<std::string> allowed;
  std::set<std::string> defined;   // every function of the tree
  std::set<std::string> logNames;  // every name a log-name comment declares
  // Functions whose parameter gives a log line its name: name -> (parameter index -> files
  // that define a function of that name with that parameter). A parameter that gives a
  // whole line is kept at its index plus kWhole.
  static constexpr size_t kWhole = size_t(1) << 20;
  std::map<std::string, std::map<size_t, std::set<std::string>>> nameParams;
  bool changed = false;     // a round learnt a name parameter
  bool collecting = false;  // the first rounds only learn name parameters
  std::vector<Finding> findings;
  std::set<std::string> reported;
  size_t logCalls = 0;  // of the last pass

  void fail(const File &f, size_t i, const std::string &why) {
    if (collecting) return;
    const std::string key = f.name + ":" + std::to_string(f.t[i].line) + why;
    if (reported.insert(key).second) findings.push_back({f.name, f.t[i].line, why});
  }

  // Whether a literal names the function at token i's place.
  bool namesFunction(const File &f, int owner, const std::string &name) const {
    if (owner < 0) return defined.count(name) > 0 || logNames.count(name) > 0;
    const Function &fn = f.functions[size_t(owner)];
    if (name == fn.name || name == fn.qualified || name == fn.display || fn.logNames.count(name)) return true;
    const std::string q = fn.qualified;
    return q.size() > name.size() && q.compare(q.size() - name.size(), name.size(), name) == 0 &&
           q[q.size() - name.size() - 1] == ':';
  }

  std::string where(const File &f, int owner) const {
    if (owner < 0) return "a function of the library";
    const Function &fn = f.functions[size_t(owner)];
    std::string s = "its function " + fn.display;
    for (const std::string &n : fn.logNames) s += (n == *fn.logNames.begin() ? " (log names " : ", ") + n;
    return fn.logNames.empty() ? s : s + ")";
  }

  // Whether tokens [from, to) at the place of token `at` name a function, or with whole
  // set give a whole line that begins with a function's name (see lognames.h).
  bool nameExpr(File &f, size_t from, size_t to, size_t at, int depth = 0, bool whole = false) {
    const int owner = f.owner[at];
    if (to - from == 1 && f.ident(from, whole ? "nullptr" : "__func__")) return true;
    // A choice "c ? a : b": both must name the function.
    for (size_t i = from, q = 0; i < to; ++i) {
      if (f.match[i] >= 0 && size_t(f.match[i]) > i) {
        i = size_t(f.match[i]);
        continue;
      }
      if (f.is(i, "?") && !q) q = i;
      if (f.is(i, ":") && q) {
        const bool a = nameExpr(f, q + 1, i, at, depth + 1, whole);
        return nameExpr(f, i + 1, to, at, depth + 1, whole) && a;
      }
    }
    if (whole && f.t[from].kind == Kind::String && (to - from == 1 || f.t[to - 1].kind == Kind::String)) {
      const std::string &s = f.t[from].text;  // "a" "b": the first one leads
      const std::string name = lead(s);
      if (name.empty() || name == "%s") {
        fail(f, from, "\"" + s + "\" does not begin with a function's name");
        return false;
      }
      if (namesFunction(f, owner, name)) return true;
      fail(f, from, "\"" + s + "\" begins with " + name + ", not " + where(f, owner));
      return false;
    }
    if (to - from == 1 && f.t[from].kind == Kind::String) {
      if (namesFunction(f, owner, f.t[from].text)) return true;
      fail(f, from, "\"" + f.t[from].text + "\" is not " + where(f, owner));
      return false;
    }
    if (to - from >= 2 && (f.is(to - 2, ".") || f.is(to - 2, "->")) && f.t[to - 1].kind == Kind::Ident &&
        (whole ? isLineField(f.t[to - 1].text) : f.t[to - 1].text == "fn"))
      return true;
    if (to - from == 1 && f.t[from].kind == Kind::Ident && owner >= 0 && depth < 4) {
      const Function &fn = f.functions[size_t(owner)];
      const std::string &x = f.t[from].text;
      for (size_t k = 0; k < fn.params.size(); ++k) {
        if (fn.params[k] != x) continue;
        auto &files = nameParams[fn.name][whole ? k + kWhole : k];
        if (files.insert(f.name).second) changed = true;
        return true;
      }
      // A local set once: "<type> x = <name>;" before this place.
      for (size_t k = fn.open + 1; k + 2 < from; ++k) {
        if (!f.ident(k, x.c_str()) || !f.is(k + 1, "=")) continue;
        if (!(f.t[k - 1].kind == Kind::Ident || f.is(k - 1, "*") || f.is(k - 1, "&"))) continue;
        size_t end = k + 2;
        while (end < fn.close && !f.is(end, ";") && !f.is(end, ",")) {
          if (f.match[end] >= 0 && size_t(f.match[end]) > end) end = size_t(f.match[end]);
          ++end;
        }
        return nameExpr(f, k + 2, end, at, depth + 1, whole);
      }
    }
    fail(f, from,
         (whole ? "cannot tell which line \"" : "cannot tell which function \"") + text(f, from, to) +
             (whole ? "\" is" : "\" names"));
    return false;
  }

  static std::string text(const File &f, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) s += (s.empty() ? "" : " ") + f.t[i].text;
    return s;
  }

  // A format literal's leading name; "%s" when the first argument gives it, "" for none.
  static std::string lead(std::string s) {
    for (;;) {  // terminal colour sequences
      size_t skip = 0;
      for (const char *esc : {"\\33[", "\\033[", "\\x1b[", "\\e["})
        if (s.compare(0, std::strlen(esc), esc) == 0) skip = std::strlen(esc);
      if (!skip) break;
      const size_t m = s.find('m', skip);
      if (m == std::string::npos) break;
      s = s.substr(m + 1);
    }
    if (s.compare(0, 2, "%s") == 0) return s.size() > 2 && identChar(s[2]) ? "" : "%s";
    size_t n = 0;
    for (;;) {
      if (n >= s.size() || !identStart(s[n])) break;
      while (n < s.size() && identChar(s[n])) ++n;
      if (s.compare(n, 2, "::") != 0 || n + 2 >= s.size() || !identStart(s[n + 2])) break;
      n += 2;
    }
    return s.substr(0, n);
  }

  void checkLog(File &f, size_t call) {
    const size_t open = call + 1;
    const auto args = splitGroup(f, open);
    if (args.empty()) return;
    const size_t from = args[0].first, to = args[0].second;
    std::vector<size_t> literals;
    bool choice = false;
    for (size_t i = from; i < to; ++i) {
      if (f.is(i, "?")) choice = true;
      if (f.match[i] >= 0 && size_t(f.match[i]) > i) {
        i = size_t(f.match[i]);
        continue;
      }
      if (f.t[i].kind == Kind::String && (literals.empty() || f.t[i - 1].kind != Kind::String)) literals.push_back(i);
    }
    if (!choice && literals.size() > 1) literals.resize(1);  // "a" MACRO "b": the first one leads
    if (literals.empty()) {
      fail(f, call, "the format of " + f.t[call].text + "() is not a literal");
      return;
    }
    for (size_t l : literals) {
      const std::string &s = f.t[l].text;
      if (allowed.count(s)) continue;
      const std::string name = lead(s);
      if (name.empty()) {
        fail(f, l, "\"" + s + "\" does not begin with a function's name");
      } else if (name == "%s") {
        if (args.size() < 2)
          fail(f, l, "\"" + s + "\" has no argument for its name");
        else
          nameExpr(f, args[1].first, args[1].second, l, 0, s == "%s");  // "%s" alone: a whole line
      } else if (!namesFunction(f, f.owner[l], name)) {
        fail(f, l, "\"" + s + "\" begins with " + name + ", not " + where(f, f.owner[l]));
      }
    }
  }

  bool isLogCall(const File &f, size_t i) const {
    if (f.t[i].kind != Kind::Ident || !f.is(i + 1, "(")) return false;
    const std::string &w = f.t[i].text;
    if (w == "dbg" || w == "platform_log") return !f.is(i - 1, ".") && !f.is(i - 1, "->");
    return w == "log" && !f.is(i - 1, "::");
  }

  // The fields of a struct that carry a name (fn) or a whole line (*_line): their places.
  struct Carriers {
    std::vector<size_t> names, lines;
  };

  // Braced initializers of structs with a field fn or *_line: "T x{...}", "T x = {...}",
  // "T x[] = {{...}, ...}", "T{...}".
  void checkInitializers(File &f, const std::map<std::string, Carriers> &structs) {
    for (size_t i = 0; i + 1 < f.t.size(); ++i) {
      if (f.t[i].kind != Kind::Ident || !structs.count(f.t[i].text) || f.ident(i - 1, "struct")) continue;
      const Carriers &fields = structs.at(f.t[i].text);
      size_t k = i + 1;
      bool array = false;
      if (f.t[k].kind == Kind::Ident) {
        ++k;
        while (f.is(k, "[")) {
          array = true;
          k = after(f, k);
        }
        if (f.is(k, "=")) ++k;
      }
      if (!f.is(k, "{") || f.match[k] < 0) continue;
      std::vector<size_t> groups;
      if (array) {
        for (const auto &part : splitGroup(f, k))
          if (f.is(part.first, "{")) groups.push_back(part.first);
      } else {
        groups.push_back(k);
      }
      for (size_t g : groups) {
        const auto parts = splitGroup(f, g);
        for (size_t field : fields.names)
          if (field < parts.size()) nameExpr(f, parts[field].first, parts[field].second, parts[field].first);
        for (size_t field : fields.lines)
          if (field < parts.size()) nameExpr(f, parts[field].first, parts[field].second, parts[field].first, 0, true);
      }
    }
  }

  // Calls of functions whose parameter names a log line or gives a whole one, and
  // assignments to fields fn and *_line.
  void checkCarriers(File &f) {
    for (size_t i = 1; i + 1 < f.t.size(); ++i) {
      if (!f.inCode(i)) continue;
      const bool line = f.t[i].kind == Kind::Ident && isLineField(f.t[i].text);
      if ((f.ident(i, "fn") || line) && (f.is(i - 1, ".") || f.is(i - 1, "->")) && f.is(i + 1, "=") &&
          !f.is(i + 2, "=")) {
        size_t end = i + 2;
        while (end < f.t.size() && !f.is(end, ";")) ++end;
        nameExpr(f, i + 2, end, i + 2, 0, line);
        continue;
      }
      if (f.t[i].kind != Kind::Ident || !f.is(i + 1, "(")) continue;
      const auto it = nameParams.find(f.t[i].text);
      if (it == nameParams.end()) continue;
      const auto args = splitGroup(f, i + 1);
      for (const auto &param : it->second) {
        // A function of this name defined here that has no such parameter is another one.
        if (f.defined.count(it->first) && !param.second.count(f.name)) continue;
        const bool whole = param.first >= kWhole;
        const size_t at = whole ? param.first - kWhole : param.first;
        if (at < args.size()) nameExpr(f, args[at].first, args[at].second, i, 0, whole);
      }
    }
  }

  void run() {
    for (const File &f : files) {
      defined.insert(f.defined.begin(), f.defined.end());
      for (const Function &fn : f.functions) logNames.insert(fn.logNames.begin(), fn.logNames.end());
      for (const LogNames &note : f.notes)
        if (!note.used) findings.push_back({f.name, note.line, "a log-name comment that precedes no function"});
    }
    std::map<std::string, Carriers> structs;
    for (const File &f : files) {
      for (const auto &s : f.fnStructs) structs[s.first].names.push_back(s.second);
      for (const auto &s : f.lineStructs) structs[s.first].lines = s.second;
    }
    // Learn the name parameters (helpers of helpers too), then check with them known.
    collecting = true;
    for (int round = 0; round < 20; ++round) {
      changed = false;
      for (File &f : files) pass(f, structs);
      if (!changed) break;
    }
    collecting = false;
    for (File &f : files) pass(f, structs);
  }

  void pass(File &f, const std::map<std::string, Carriers> &structs) {
    for (size_t i = 1; i + 1 < f.t.size(); ++i) {
      if (!isLogCall(f, i) || !f.inCode(i)) continue;
      if (!collecting) ++logCalls;
      checkLog(f, i);
    }
    checkInitializers(f, structs);
    checkCarriers(f);
    for (const auto &d : f.fnDefaults) nameExpr(f, d.first, d.second, d.first);
    for (const auto &d : f.lineDefaults) nameExpr(f, d.first, d.second, d.first, 0, true);
  }
};

}  // namespace

std::vector<Finding> check(const Sources &sources, const std::set<std::string> &allowed, size_t *lines) {
  Checker c;
  c.allowed = allowed;
  std::set<std::string> namespaces;  // of the whole tree: "ns::f" is no class's member
  for (const auto &src : sources) {
    File f;
    f.name = src.first;
    f.t = tokenize(src.second, &f.notes);
    for (size_t i = 0; i + 1 < f.t.size(); ++i)
      for (size_t k = i + 1; f.ident(i, "namespace") && k < f.t.size() && f.t[k].kind == Kind::Ident; k += 2) {
        namespaces.insert(f.t[k].text);
        if (!f.is(k + 1, "::")) break;
      }
    c.files.push_back(std::move(f));
  }
  for (File &f : c.files) {
    f.namespaces = namespaces;
    matchBrackets(f);
    f.owner.assign(f.t.size(), -1);
    std::vector<std::string> scopes;
    scanScope(f, 0, f.t.size(), scopes);
    f.code.assign(f.t.size(), false);
    for (size_t i = 0; i < f.t.size(); ++i) f.code[i] = f.owner[i] >= 0;
    for (const auto &r : f.inits)
      for (size_t i = r.first + 1; i < r.second; ++i) f.code[i] = true;
  }
  c.run();
  if (lines) *lines = c.logCalls;
  return c.findings;
}

}  // namespace lognames
