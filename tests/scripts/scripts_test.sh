#!/usr/bin/env bash
# The project's scripts (scripts/run, scripts/test, scripts/bench) on a small project of their own:
# a copy of the scripts beside a CMake project of a few lines, so that a build that fails (a real
# compiler error), a program that runs and benchmarks that meet, miss or cannot measure their
# targets take seconds instead of a build of Arvella.
#
#   scripts_test.sh SOURCE_DIR run|test|bench
#
# What it covers: that a failed build shows the compiler's error on stderr and ends with 2 (never
# the 1 of a run without errors nor the 0 of a run with errors), that scripts/run runs a built
# program with its arguments and exit code and the headless defaults, and that scripts/bench
# passes --quick, reads its benchmarks' target lines and ends with 0, 1 or 2 as they do. What
# scripts/setup does with packages and the real project's build is not covered here.
set -uo pipefail

source_dir="$1"
case_name="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A tree with the scripts and a project whose "arvella" prints its arguments and what the
# environment chose, and ends with 1 (a run without errors). broken makes it fail to compile.
make_tree() {
  local tree="$1" kind="$2"
  mkdir -p "$tree/scripts"
  cp "$source_dir/scripts/setup" "$source_dir/scripts/run" "$source_dir/scripts/test" \
     "$source_dir/scripts/bench" "$tree/scripts/"
  cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(scripts_test CXX)
add_executable(arvella arvella.cpp)
foreach(name met missed unmeasured present_bench)
  add_executable(bench_${name} bench_${name}.cpp)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
EOF
  if [ "$kind" = broken ]; then
    printf 'int main() { return not_declared_anywhere; }\n' >"$tree/arvella.cpp"
  else
    cat >"$tree/arvella.cpp" <<'EOF'
#include <cstdio>
#include <cstdlib>
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        std::printf("argument %s\n", argv[i]);
    const char* platform = std::getenv("ARVELLA_PLATFORM");
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform %s qpa %s\n", platform ? platform : "-", qpa ? qpa : "-");
    return 1;
}
EOF
  fi
  # Benchmarks by the convention: a "target:" line per target, 0 all met, 1 one missed, 2 not
  # measured with the reason on stderr. The met one says whether it was given --quick.
  cat >"$tree/bench_met.cpp" <<'EOF'
#include <cstdio>
#include <cstring>
int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::printf("target: %s 2.000 ms <= 5.000 ms met\n", quick ? "quick-size" : "full-size");
    return 0;
}
EOF
  cat >"$tree/bench_missed.cpp" <<'EOF'
#include <cstdio>
int main()
{
    std::printf("target: fast-enough 9.000 ms <= 5.000 ms MISSED\ntarget: small-enough 3.000 MB <= 4.000 MB met\n");
    return 1;
}
EOF
  # Named as a benchmark that needs an X display: scripts/bench gives it one.
  cat >"$tree/bench_present_bench.cpp" <<'EOF'
#include <cstdio>
#include <cstdlib>
int main()
{
    const char* display = std::getenv("DISPLAY");
    std::printf("display %s\n", display ? display : "none");
    std::printf("target: has-display %d.000 x >= 1.000 x %s\n", display ? 1 : 0, display ? "met" : "MISSED");
    return display ? 0 : 1;
}
EOF
  cat >"$tree/bench_unmeasured.cpp" <<'EOF'
#include <cstdio>
int main()
{
    std::fprintf(stderr, "bench_unmeasured: nothing to measure here\n");
    return 2;
}
EOF
}

# Runs a script of the tree with a clean environment (no build folder, display or build settings
# of the caller's): stdout, stderr and the exit code land in $out, $err and $code.
run_script() {
  local tree="$1"
  shift
  out="$work/out.txt"
  err="$work/err.txt"
  (cd "$work" && env -u ARVELLA_BUILD_DIR -u ARVELLA_BUILD_TYPE -u ARVELLA_CMAKE_ARGS -u ARVELLA_SETUP_TARGET \
     -u ARVELLA_BENCH_BUILD_DIR -u ARVELLA_PLATFORM -u QT_QPA_PLATFORM -u DISPLAY -u ARVELLA_BUILD_JOBS \
     "$tree/$@" >"$out" 2>"$err")
  code=$?
}

expect_code() {
  [ "$code" -eq "$1" ] || fail "$2: exit code $code, expected $1; stderr: $(tail -n 5 "$err")"
}

expect_in() {
  grep -qF -- "$2" "$1" || fail "$3: \"$2\" not in $(basename "$1"): $(tail -n 8 "$1")"
}

expect_not_in() {
  ! grep -qF -- "$2" "$1" || fail "$3: \"$2\" in $(basename "$1")"
}

broken="$work/broken"
good="$work/good"

case "$case_name" in
  run)
    make_tree "$broken" broken
    run_script "$broken" scripts/run script.arx -s 1 -g 1 -m monkey
    expect_code 2 "a failed build through scripts/run"
    expect_in "$err" "scripts/run: the build failed" "a failed build through scripts/run"
    expect_in "$err" "not_declared_anywhere" "the compiler's error through scripts/run"
    expect_not_in "$out" "argument" "a failed build through scripts/run runs nothing"

    make_tree "$good" good
    run_script "$good" scripts/run script.arx -s 7 -g 2 -m monkey
    expect_code 1 "the program's own exit code through scripts/run"
    expect_in "$out" "argument script.arx" "the arguments through scripts/run"
    expect_in "$out" "argument 7" "the arguments through scripts/run"
    expect_in "$out" "platform sim qpa offscreen" "the headless defaults of scripts/run"
    expect_in "$err" "no X11 display" "the headless note of scripts/run"
    expect_not_in "$err" "the build failed" "a good build through scripts/run"
    ;;
  test)
    make_tree "$broken" broken
    run_script "$broken" scripts/test
    expect_code 2 "a failed build through scripts/test"
    expect_in "$err" "scripts/test: the build failed" "a failed build through scripts/test"
    expect_in "$err" "not_declared_anywhere" "the compiler's error through scripts/test"
    ;;
  bench)
    make_tree "$broken" broken
    run_script "$broken" scripts/bench --quick
    expect_code 2 "a failed build through scripts/bench"
    expect_in "$err" "scripts/bench: the build failed" "a failed build through scripts/bench"
    expect_in "$err" "not_declared_anywhere" "the compiler's error through scripts/bench"

    make_tree "$good" good
    run_script "$good" scripts/bench --quick met
    expect_code 0 "every target met"
    expect_in "$out" "quick-size" "--quick reaches the benchmark"
    expect_in "$out" "1 targets met, 0 missed" "the summary of a met target"
    [ -s "$good/build-rel/bench-logs/met.log" ] || fail "the benchmark's log in build-rel/bench-logs"

    run_script "$good" scripts/bench met
    expect_code 0 "a full run"
    expect_in "$out" "full-size" "without --quick"

    run_script "$good" scripts/bench met missed
    expect_code 1 "a missed target"
    expect_in "$out" "fast-enough" "the missed target's line"
    expect_in "$out" "MISSED" "the missed target's line"
    expect_in "$out" "2 targets met, 1 missed (bench_missed)" "the summary names the benchmark that missed"

    if command -v Xvfb >/dev/null; then
      run_script "$good" scripts/bench present_bench
      expect_code 0 "a benchmark that needs a display, without DISPLAY"
      expect_in "$err" "run on Xvfb" "the private X server of scripts/bench"
      display=$(sed -n 's/^display :\([0-9]*\)$/\1/p' "$good/build-rel/bench-logs/present_bench.log")
      if [ -z "$display" ]; then
        fail "the display benchmark got no display"
      elif [ -e "/tmp/.X$display-lock" ]; then
        fail "the private X server on :$display still runs after scripts/bench"
      fi
    elif [ -n "${CI:-}" ]; then
      fail "Xvfb is not installed"
    fi

    run_script "$good" scripts/bench
    expect_code 2 "a benchmark that could not measure"
    expect_in "$out" "could not measure" "the line of the benchmark that could not measure"
    expect_in "$err" "nothing to measure here" "the reason of the benchmark that could not measure"

    run_script "$good" scripts/bench no_such_bench
    expect_code 2 "an unknown benchmark"
    expect_in "$err" "there is no benchmark bench_no_such_bench" "an unknown benchmark"
    ;;
  *)
    echo "usage: scripts_test.sh SOURCE_DIR run|test|bench" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "scripts $case_name: every check passed"
