#!/bin/sh
# The test command's proof that a harness can fuzz (CTest's fuzz_run.<name>, built with
# ZV_FUZZ=ON): libFuzzer reads the dictionary by its own rules (a line it cannot read ends the
# run before any input), runs the empty input, then every seed and regression, then fuzzes for
# the given seconds. Any finding, a refused dictionary or a harness that cannot start fails.
#
#   fuzz_check.sh <harness> <work folder> <seconds> <dictionary or ""> <input folders>...
#
# New inputs go to <work folder>/corpus, findings to <work folder>/ (both emptied first): the
# repository's folders are only read. A fixed seed makes a finding repeatable (-seed=1 with
# -runs= the number of executions the log reports).
set -eu
harness=$1 work=$2 seconds=$3 dict=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus"
set -- -max_total_time="$seconds" -seed=1 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$@"
[ -z "$dict" ] || set -- -dict="$dict" "$@"
exec "$harness" "$@"
