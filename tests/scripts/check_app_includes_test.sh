#!/usr/bin/env bash
# check_app_includes_test.sh CHECK: the include-direction check passes a tree that keeps
# the rule and fails, naming the include, each tree below that breaks it (one case a row).
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree that keeps the rule: every layer includes the ones below it, and a form is found
# beside its source.
base() {
  rm -rf "$work/app"
  mkdir -p "$work/app"/{core/kit,core/startup,core/hub,core/media,live,replay,settings/plans,shell,automation}
  echo '#include <QWidget>' > "$work/app/core/kit/a.h"
  echo '#include "core/kit/a.h"' > "$work/app/core/startup/b.h"
  printf '#include "core/startup/b.h"\n#include "orva/video.h"\n' > "$work/app/core/hub/c.h"
  echo '#include "core/hub/c.h"' > "$work/app/core/media/d.h"
  printf '#include "core/media/d.h"\n#include "ui_tile.h"\n' > "$work/app/live/tile.cpp"
  touch "$work/app/live/tile.ui" "$work/app/replay/e.h" "$work/app/settings/plans/p.h"
  echo '#include "../settings/plans/p.h"' > "$work/app/settings/f.cpp"
  printf '#include "live/tile.cpp"\n#include "replay/e.h"\n' > "$work/app/shell/g.cpp"
  echo '#include "shell/g.cpp"' > "$work/app/main.cpp"
}

# name | file (below the tree) | its line | expected exit | text the report must hold
cases=(
  "the tree as it is|||0|"
  "a feature includes another|replay/x.cpp|#include \"live/tile.cpp\"|1|replay/x.cpp:1: includes \"live/tile.cpp\": replay may not include live"
  "a feature uses another's form|replay/y.cpp|#include \"ui_tile.h\"|1|replay may not include live"
  "a subfolder counts as its folder|settings/plans/q.cpp|#include \"replay/e.h\"|1|settings may not include replay"
  "core/kit reaches up to start-up|core/kit/z.cpp|#include \"core/startup/b.h\"|1|core/kit may not include core/startup"
  "the hub reaches the media|core/hub/z.cpp|#include \"core/media/d.h\"|1|core/hub may not include core/media"
  "a feature reaches the shell|live/z.cpp|#include \"shell/g.cpp\"|1|live may not include shell"
  "automation reaches the shell|automation/z.cpp|#include \"shell/g.cpp\"|1|automation may not include shell"
  "a relative path up and across|live/w.cpp|#include \"../replay/e.h\"|1|live may not include replay"
  "a folder the rule does not know|extras/z.cpp|#include \"core/kit/a.h\"|1|the folder extras is not in the rule"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name file line want text <<< "$row"
  base
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$work/app/$file")"
    echo "$line" > "$work/app/$file"
  fi
  out=$("$check" "$work/app" 2>&1)
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: exit $got, want $want"; echo "$out"; failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<< "$out"; then
    echo "FAIL $name: the report lacks '$text'"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
[ "$failures" = 0 ]
