#!/usr/bin/env bash
# Checks scripts/fuzz's rule for slow inputs on fuzz_slow_probe (an input spins as many
# milliseconds of CPU time as it says, or sleeps them when it starts with "s"): a committed input
# taking more than 1 s of CPU time fails the run, naming the target, the input and its time; so
# does one found by an earlier run, and a fill (a byte repeated to the fuzzer's longest input:
# "1111..." asks for the probe's longest spin); inputs within the limit pass and the slowest is
# reported; an input that only waits (as a busy machine makes a fast input wait) passes.
# scripts/test runs it after the fuzz build.
set -euo pipefail
cd "$(dirname "$0")/.."

# The probe is built once (scripts/test configured build-fuzz/ before).
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O1 -DTOLVIN_FUZZ=ON >/dev/null
ninja -C build-fuzz fuzz_slow_probe >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECT(pass|fail) PATTERN COMMITTED-MS... -- FOUND-MS...: each time becomes an input
# named after it ("ms<N>"); the script's output must match PATTERN. The fills are the bytes of
# $fills (none unless a case sets them).
fills=""
check() {
  local label="$1" expect="$2" pattern="$3"
  shift 3
  rm -rf "$work/corpus" "$work/found"
  mkdir -p "$work/corpus/fuzz_slow_probe" "$work/found/fuzz_slow_probe"
  local into="$work/corpus/fuzz_slow_probe"
  for ms in "$@"; do
    if [ "$ms" = "--" ]; then
      into="$work/found/fuzz_slow_probe"
      continue
    fi
    printf '%s' "$ms" >"$into/ms$ms"
  done
  local out status=0
  out=$(bash scripts/fuzz -t 0 -j 1 -n -b "$fills" -c "$work/corpus" -f "$work/found" fuzz_slow_probe 2>&1) || status=$?
  local ok=1
  if [ "$expect" = pass ] && [ "$status" -ne 0 ]; then ok=0; fi
  if [ "$expect" = fail ] && [ "$status" -eq 0 ]; then ok=0; fi
  grep -Eq -- "$pattern" <<<"$out" || ok=0
  if [ "$ok" -eq 1 ]; then
    echo "check_slow_rule: $label: ok"
  else
    echo "check_slow_rule: $label: WRONG (status $status, wanted $expect and /$pattern/):"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  fi
}

check "inputs within the limit pass, the slowest named" pass \
  'fuzz_slow_probe: 3 inputs, slowest .*/ms300 in [0-9]+ ms' 0 300 -- 20
check "a committed input slower than 1 s fails with its name and time" fail \
  'fuzz_slow_probe: FAILED: input .*/corpus/fuzz_slow_probe/ms1300 took [0-9]{4,} ms of CPU time \(more than 1000 ms\)' 0 1300 20
check "an input found before, slower than 1 s, fails as well" fail \
  'fuzz_slow_probe: FAILED: input .*/found/fuzz_slow_probe/ms1200 took [0-9]{4,} ms' 0 -- 1200
check "an input that waits 1.5 s but spends no CPU time passes" pass \
  'fuzz_slow_probe: 2 inputs, slowest .*/ms(20|s1500) in [0-9]{1,3} ms of CPU time' 20 s1500
fills="0x30 0x31"
check "a fill slower than 1 s fails with its name and time" fail \
  'fuzz_slow_probe: FAILED: input build-fuzz/fills/fuzz_slow_probe/byte-0x31 took [0-9]{4,} ms of CPU time' 0 20

if [ "$failures" -ne 0 ]; then
  echo "check_slow_rule: $failures of 5 cases wrong"
  exit 1
fi
echo "check_slow_rule: all 5 cases right"
