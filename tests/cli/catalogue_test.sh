#!/usr/bin/env bash
# The command line's Chinese catalogue against its sources: every text they
# mark has a translation (neither missing, empty nor fuzzy), the catalogue
# holds no text the sources no longer mark (obsolete "#~" entries
# included), and msgfmt finds every translated format string to take the
# same arguments as its English one.
#   catalogue_test.sh SOURCE_ROOT WORK_FOLDER [CATALOGUE]
set -euo pipefail
root="$1"
work="$2"
po="${3:-$root/cli/po/zh_CN.po}"
mkdir -p "$work"
template="$work/qoril-html2txt-cli.pot"
bash "$root/cli/po/extract.sh" "$template"
status=0
if ! msgcmp "$po" "$template"; then
    echo "FAIL: texts without a translation in $po (see cli/po/extract.sh to update it)" >&2
    status=1
fi
if ! msgcmp --use-untranslated "$template" "$po"; then
    echo "FAIL: $po translates texts the sources no longer mark" >&2
    status=1
fi
obsolete="$(grep -n "^#~" "$po" || true)"
if [ -n "$obsolete" ]; then
    echo "FAIL: $po keeps obsolete entries:" >&2
    echo "$obsolete" >&2
    status=1
fi
if ! msgfmt --check --output-file=/dev/null "$po"; then
    echo "FAIL: msgfmt --check refuses $po" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "the catalogue is complete: $(msgfmt --statistics -o /dev/null "$po" 2>&1)"
exit "$status"
