#!/usr/bin/env bash
# Builds a clean clone of this repository's HEAD and runs every test, printing
# the wall time and the CPU-seconds (user + system, with all children) of each
# step, so that a change to the build can be held against the last figures:
#   configure   cmake into build/release
#   build       everything (program, libraries, tests, benchmarks)
#   tests       tools/test.sh, as CI runs it (its build step finds nothing to do)
#   again       tools/build.sh once more: must do nothing (no configure, no link)
#
#   tools/build-bench.sh [--cores LIST] [--rev REV] [--keep]
#     --cores 0,1   pin every step to these cores (taskset), as on a 2-core machine
#     --rev REV     the commit to build (default HEAD)
#     --keep        leave the clone and its build folder behind
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores=""
rev="HEAD"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --rev) rev="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--cores LIST] [--rev REV] [--keep]" >&2; exit 2 ;;
  esac
done

bash "$root/tools/install-deps.sh"
work="$(mktemp -d /tmp/kestrome-build-bench.XXXXXX)"
[ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT
git -C "$root" rev-parse --verify -q "$rev^{commit}" >/dev/null || { echo "build-bench: no commit $rev" >&2; exit 2; }
git clone -q --no-local --no-checkout "$root" "$work/src"
git -C "$work/src" checkout -q --detach "$(git -C "$root" rev-parse "$rev")"
src="$work/src"

pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

# CPU-seconds of all finished children so far (the second line of `times`,
# which must run in this shell: in a command substitution it would count the
# subshell's children only).
child_cpu() {
  local t u s
  times >"$work/.times"
  t="$(tail -n 1 "$work/.times")"
  u="${t%% *}"; s="${t##* }"
  cpu_now="$(awk -v u="$u" -v s="$s" 'function sec(x,  m) { m = x; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", x); sub(/s$/, "", x); return m * 60 + x }
    BEGIN { printf "%.1f", sec(u) + sec(s) }')"
}

declare -a names walls cpus
step() {
  local name="$1"; shift
  local c0 c1 t0 t1 rc=0
  child_cpu; c0="$cpu_now"; t0="$(date +%s.%N)"
  "$@" >"$work/$name.log" 2>&1 || rc=$?
  t1="$(date +%s.%N)"; child_cpu; c1="$cpu_now"
  names+=("$name")
  walls+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')")
  cpus+=("$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.1f", b - a }')")
  if [ "$rc" -ne 0 ]; then
    echo "build-bench: step '$name' failed ($rc); the last lines of its log:" >&2
    tail -n 30 "$work/$name.log" >&2
    exit 1
  fi
}

build="$src/build/release"
step configure "${pin[@]}" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
step build "${pin[@]}" bash "$src/tools/build.sh"
step tests "${pin[@]}" bash "$src/tools/test.sh"
step again "${pin[@]}" bash "$src/tools/build.sh"

steps_again="$(grep -c '^\[[0-9]*/[0-9]*\]' "$work/again.log" || true)"
tests_line="$(grep -E 'tests passed|tests failed' "$work/tests.log" | tail -n 1)"
size="$(du -sh "$build" | cut -f1)"

echo
echo "commit $(git -C "$src" rev-parse --short HEAD), cores: ${cores:-all} ($( "${pin[@]}" nproc ) usable), $(date -u '+%Y-%m-%d %H:%M UTC')"
printf '%-10s %10s %14s\n' step "wall (s)" "CPU (s)"
for i in "${!names[@]}"; do
  printf '%-10s %10s %14s\n' "${names[$i]}" "${walls[$i]}" "${cpus[$i]}"
done
total_wall="$(awk -v a="${walls[0]}" -v b="${walls[1]}" -v c="${walls[2]}" 'BEGIN { printf "%.1f", a + b + c }')"
total_cpu="$(awk -v a="${cpus[0]}" -v b="${cpus[1]}" -v c="${cpus[2]}" 'BEGIN { printf "%.1f", a + b + c }')"
printf '%-10s %10s %14s\n' "total" "$total_wall" "$total_cpu"
echo "(total: configure + build + tests; $(awk -v w="$total_wall" 'BEGIN { printf "%.1f", w / 60 }') min)"
echo "tests: ${tests_line:-no ctest summary found}"
echo "second build: ${steps_again} build steps run"
echo "build folder: $size"
