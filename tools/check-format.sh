#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from what clang-format makes of
# it with the repository's .clang-format. Fix with: tools/check-format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run -Werror "${files[@]}"
    echo "format check: ${#files[@]} files follow .clang-format"
fi
