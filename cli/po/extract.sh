#!/usr/bin/env bash
# Writes the template of the command line's message catalogue, every text
# its sources give to Tr() or N_(), to the file named by the first argument:
#   bash cli/po/extract.sh /tmp/qoril-html2txt-cli.pot
# To bring the Chinese catalogue up to date after a text changed:
#   msgmerge --update --backup=none --no-fuzzy-matching cli/po/zh_CN.po /tmp/qoril-html2txt-cli.pot
# then translate what msgmerge left empty.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
output="$1"
cd "$root"
# The command line's own sources, and web/failure.cpp, whose failure texts
# the Chinese reasons use where the window has no words of its own.
xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=Tr --keyword=N_ \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file --no-wrap \
    --package-name=qoril-html2txt-cli --msgid-bugs-address=support@qoril.example \
    --output="$output" cli/*.cpp cli/*.h web/failure.cpp
