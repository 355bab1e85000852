#!/usr/bin/env bash
# The link search beside Perl running the same pattern over the same bytes
# (a 10 MB page of real documentation), then the hostile 1 MB shapes.
# Usage: bench/links_vs_perl.sh [BUILD_DIR] [MB]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-10}"
here="$(cd "$(dirname "$0")" && pwd)"
page="$(mktemp --suffix=.html)"
trap 'rm -f "$page"' EXIT
"$build/bench/qoril-links-bench" write "$page" "$mb"
echo "link search over a ${mb} MB page (median of 7):"
printf '  qoril: '; "$build/bench/qoril-links-bench" search "$page"
printf '  perl:  '; perl "$here/find_links.pl" "$page"
echo "hostile 1 MB pages:"
"$build/bench/qoril-links-bench" pathological
