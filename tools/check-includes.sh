#!/bin/bash
# Fails when a folder includes one above it: core/ must not reach app/ or dialogs/, nor widgets/
# outside the task and its collection (they fill their rows in the lists); widgets/ must not
# reach app/ or dialogs/; dialogs/ must not reach app/, the window takes what a dialog hands on.
# The feed controller alone may show its Feeds dialog.
cd "${1:-$(dirname "$0")/..}" || exit 2
status=0
forbid() {
    local pattern=$1
    shift
    local file line
    while IFS=: read -r file line; do
        echo "$file includes $line"
        status=1
    done < <(grep -HE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)/" "$@" 2>/dev/null |
        sed -E 's/^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/')
}
shopt -s nullglob
core=(core/*.h core/*.cpp)
core_outside_tasks=()
for file in "${core[@]}"; do
    case $file in
    core/task.h | core/task.cpp | core/tasks.h | core/tasks.cpp) ;;
    *) core_outside_tasks+=("$file") ;;
    esac
done
core_outside_feeds=()
for file in "${core[@]}"; do
    [ "$file" = core/rsscontroller.cpp ] || core_outside_feeds+=("$file")
done
forbid 'app|dialogs' "${core_outside_feeds[@]}"
forbid 'app' core/rsscontroller.cpp
while IFS= read -r line; do
    echo "core/rsscontroller.cpp includes $line"
    status=1
done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"dialogs/' core/rsscontroller.cpp |
    grep -v '"dialogs/feedsdialog\.h"')
forbid 'widgets' "${core_outside_tasks[@]}"
forbid 'app|dialogs' widgets/*.h widgets/*.cpp
forbid 'app' dialogs/*.h dialogs/*.cpp
[ $status -eq 0 ] && echo "include rules hold"
exit $status
