#!/usr/bin/env bash
# Installs what is missing, builds everything (the three formats, tests, benchmarks) and runs
# every test: the headless host, and the interface tests and flows, each on a private Xvfb
# display that tests/ui/e2e/with-xvfb.sh starts, included; among them the engine tests run once
# more with VORTELLE_PLAIN_PATHS=1, every vector path off (EngineTestsOnPlainPaths). Then builds
# the threading stress tests (the modulation model, the whole processor under audio, host and
# message threads, and the time-warp graph band painted and dragged while the host restores
# states) alone with ThreadSanitizer in build-tsan and runs them (any race report fails), and the
# fuzz targets with clang in build-fuzz, giving each a short fixed run (any sanitizer report fails).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# Line tables only in the debug information: backtraces and the sanitizer and memcheck reports
# still name functions, files and lines, and the full information would cost a quarter of every
# compilation and most of every link. A build folder of your own keeps the full information.
lines_only=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
cmake -S . -B build -G Ninja "${lines_only[@]}"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-tsan -G Ninja "${lines_only[@]}" -DVORTELLE_TSAN=ON
cmake --build build-tsan -j"$jobs"
ctest --test-dir build-tsan --output-on-failure

cmake -S . -B build-fuzz -G Ninja "${lines_only[@]}" -DVORTELLE_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"

