#!/bin/bash
# The libraries are layered: sources/ under run/ under commands/, and the
# command line beside commands/ on run/; the two converters, convert/rules/
# and convert/readable/, stand beside each other. No file includes a header of a
# layer above its own, or of a front: each prints what it found.
# Usage: layers_test.sh SOURCE_ROOT
root=$1
found=0
above() {
    local folder=$1
    shift
    local up
    for up in "$@"; do
        if grep -rn --include='*.h' --include='*.cpp' "#include \"$up/" "$root/$folder"; then
            found=1
        fi
    done
}
above sources run commands cli app
above run commands cli app
above commands cli app
above cli commands app
# The two converters share nothing.
above convert/rules convert/readable
above convert/readable convert/rules
exit $found
