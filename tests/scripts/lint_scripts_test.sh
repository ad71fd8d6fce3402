#!/usr/bin/env bash
# The two habit checks catch what they are for: check-format names a file laid out
# otherwise and passes a tidy one; lint-commits holds new commits to the subject rule and
# leaves commits older than itself alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fails=0
expect() {  # expect <exit status> <text the output must hold> <command...>
  local want=$1 text=$2; shift 2
  local out st=0
  out=$("$@" 2>&1) || st=$?
  if [ "$st" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $* -> status $st (wanted $want), output:"; echo "$out" | sed 's/^/    /'
    fails=$((fails + 1))
  else
    echo "ok: $* -> $st, \"$text\""
  fi
}
newrepo() {
  rm -rf "$work/r"; mkdir -p "$work/r/scripts"; cd "$work/r"
  git init -q .; git config user.email t@orvane.test; git config user.name t
  cp "$top/.clang-format" .
}

# check-format
newrepo
printf 'int add(int a, int b) { return a + b; }\n' >tidy.cpp
git add -A; git commit -qm "seed: a tidy file"
expect 0 "1 files laid out" "$top/scripts/check-format" "$work/r"
printf 'int  sub( int a,int b ){\nreturn a-b;}\n' >messy.h
git add messy.h
expect 1 "messy.h" "$top/scripts/check-format" "$work/r"
"$top/scripts/check-format" --fix "$work/r"
expect 0 "2 files laid out" "$top/scripts/check-format" "$work/r"

# lint-commits: commits before the check came in are not held to it
newrepo
git commit -q --allow-empty -m "An old subject that is far too long and has no area in front of it at all, kept"
cp "$top/scripts/lint-commits" scripts/; git add scripts; git commit -qm "scripts: a commit subject check"
expect 0 "1 commits follow" scripts/lint-commits
git commit -q --allow-empty -m "work area, tests: two areas and a space" -m "A body after a blank line."
git commit -q --allow-empty -m "Merge main into a branch"
expect 0 "3 commits follow" scripts/lint-commits
git commit -q --allow-empty -m "no area in front"
expect 1 "is not \"area: what changed\"" scripts/lint-commits
git reset -q --hard HEAD~1
git commit -q --allow-empty -m "live: $(printf 'x%.0s' {1..70})"
expect 1 "subject is 76 characters" scripts/lint-commits
git reset -q --hard HEAD~1
git commit -q --allow-empty -m "$(printf 'live: a subject\nand a body without a blank line')"
expect 1 "no blank line" scripts/lint-commits
expect 0 "1 commits follow" scripts/lint-commits HEAD~2..HEAD~1

[ $fails -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "all checks passed"
