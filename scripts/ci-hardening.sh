#!/usr/bin/env bash
# Hardening checks, run after the normal test run:
#   1. one clang build of the whole tree with AddressSanitizer and
#      UndefinedBehaviorSanitizer (undefined behaviour is fatal) and libFuzzer
#      coverage; the whole unit and program test suite under it, with leak
#      checking;
#   2. every fuzz target from that build for a bounded time, seeded from
#      fuzz/corpus/<target>/ (the seeds are only read; what the run adds
#      stays in the work folder);
#   3. valgrind on one complete program test of the plain build: no leaks,
#      no invalid reads or writes.
# Any finding fails the script. Usage:
#   scripts/ci-hardening.sh [work folder]      (default: build-hardening/)
# Settings from the environment:
#   PX_FUZZ_SECONDS   seconds per fuzz target (default 12: five targets, a minute)
#   PX_PLAIN_BUILD    a normal build with the tests (default build/, as
#                     scripts/test.sh leaves it); built here when missing
#   PX_JOBS           parallel build jobs (default: the number of cores)
#   PX_ASAN_E2E       1 to run the end-to-end tests under the sanitizers too
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build-hardening}
fuzz_seconds=${PX_FUZZ_SECONDS:-12}
jobs=${PX_JOBS:-$(nproc)}
plain=${PX_PLAIN_BUILD:-$root/build}
asan=$work/asan
mkdir -p "$work"

start=$(date +%s)
step() { printf '\n=== %s (%ds)\n' "$1" $(($(date +%s) - start)); }
fail() { printf '\nci-hardening: FAILED: %s\n' "$1" >&2; exit 1; }

for tool in clang clang++ valgrind; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-debian.sh installs it)"
done

# --- 1. sanitizer build and the test suite ----------------------------------
step "sanitizer build (clang, ASan + UBSan + fuzzer coverage) in $asan"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARALLAXOR_FUZZ=ON -DPARALLAXOR_TESTS=ON -DPARALLAXOR_BENCH=OFF -DPARALLAXOR_HARDENING=OFF \
  "-DCMAKE_CXX_FLAGS=$sanitize -fsanitize=fuzzer-no-link -Wno-unknown-warning-option" \
  "-DCMAKE_C_FLAGS=$sanitize" >"$work/asan-configure.log" 2>&1 ||
  { cat "$work/asan-configure.log"; fail "configuring the sanitizer build"; }
cmake --build "$asan" -j"$jobs" >"$work/asan-build.log" 2>&1 ||
  { grep -E 'error|FAILED' -A5 "$work/asan-build.log" | head -60; fail "the sanitizer build"; }

step "test suite under ASan + UBSan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
exclude='^e2e\.'
[ "${PX_ASAN_E2E:-0}" = 1 ] && exclude='^$'
if (cd "$asan" && ctest --output-on-failure -j"$jobs" -E "$exclude" --timeout 600) >"$work/asan-ctest.log" 2>&1; then
  grep -E 'tests passed|Total Test time' "$work/asan-ctest.log"
else
  grep -E 'Failure|Which is|ERROR: |SUMMARY: |runtime error' "$work/asan-ctest.log" | head -40
  sed -n '/tests passed/,$p' "$work/asan-ctest.log"
  fail "a test failed under the sanitizers (all output in $work/asan-ctest.log)"
fi

# --- 2. fuzzing -----------------------------------------------------------------
step "fuzzing, ${fuzz_seconds}s per target"
mkdir -p "$work/fuzz-corpus" "$work/fuzz-findings"
found=0
for target in rle_program_fuzzer program_keys_fuzzer terminal_input_fuzzer dos_names_fuzzer image_reader_fuzzer \
    rle_agreement_fuzzer deflate_encoder_fuzzer; do
  bin=$asan/fuzz/$target
  [ -x "$bin" ] || fail "fuzz target $target was not built"
  corpus=$work/fuzz-corpus/$target
  mkdir -p "$corpus"
  log=$work/fuzz-findings/$target.log
  printf '%-24s' "$target"
  if "$bin" -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/fuzz-findings/$target-" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    printf '%s runs, no finding\n' "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  else
    printf 'FINDING\n'
    grep -E 'ERROR|property violated|SUMMARY|Test unit written' "$log" | head -10
    found=1
  fi
done
[ "$found" = 0 ] || fail "the fuzzers found something; the inputs are in $work/fuzz-findings/"

# --- 3. valgrind on one complete program test -----------------------------------
step "valgrind on a complete program test"
if [ ! -x "$plain/tests/px_test_app" ]; then
  plain=$work/plain
  cmake -S "$root" -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARALLAXOR_WITH_SDL=OFF \
    >"$work/plain-configure.log" 2>&1 || fail "configuring the plain build"
  cmake --build "$plain" -j"$jobs" --target px_test_app >"$work/plain-build.log" 2>&1 ||
    fail "building the program tests"
fi
program_test=${PX_VALGRIND_TEST:-'CommandLoop.ViewThenPostScriptThenViewAgain:CommandLoop.ExitQuestionAnswers'}
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  --track-origins=yes --quiet "$plain/tests/px_test_app" --gtest_filter="$program_test" \
  >"$work/valgrind.log" 2>&1 || { tail -60 "$work/valgrind.log"; fail "valgrind found errors or leaks"; }
grep -E '^\[  PASSED  \] [1-9]' "$work/valgrind.log" || { tail -30 "$work/valgrind.log"; fail "no program test ran under valgrind"; }

step "all hardening checks passed"
