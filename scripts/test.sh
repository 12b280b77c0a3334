#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the tests, the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
fuzz_seconds=${ZORBEX_FUZZ_SECONDS:-20}

echo "== the layers: every include runs down"
bash scripts/check_layers.sh

echo "== build and test"
bash scripts/build.sh build -DZORBEX_WERROR=ON
(cd build && ctest --output-on-failure -j "$jobs")

echo "== the Debian package of that build, through Debian's validators"
bash scripts/package.sh --from build

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh build-asan -DZORBEX_WERROR=ON -DZORBEX_SANITIZE=ON -DZORBEX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ctest --output-on-failure -j "$jobs")

# The release's own clang (14 on Debian 12, 19 on Debian 13) with its fuzzing runtime.
if command -v clang++ >/dev/null; then
  echo "== fuzz every reader of outside text for ${fuzz_seconds} s"
  bash scripts/build.sh build-fuzz -DZORBEX_WERROR=ON -DZORBEX_FUZZ=ON -DZORBEX_SANITIZE=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  bash fuzz/run.sh "$fuzz_seconds"
else
  echo "== clang++ is missing: the fuzz targets were not built"
  exit 1
fi
echo "== all tests passed"
