#!/bin/bash
# Fails when a widget of the program would open links by itself: every link goes through
# DesktopServices::current()->openUrl, which the tests record instead of starting a browser.
cd "${1:-$(dirname "$0")/..}" || exit 2
found=$(grep -rnE --include='*.cpp' --include='*.h' 'setOpenExternalLinks\([[:space:]]*true' \
    app core widgets dialogs crash platform 2>/dev/null
    grep -rnA1 --include='*.ui' '<property name="openExternalLinks">' \
        app core widgets dialogs crash platform 2>/dev/null | grep '<bool>true</bool>')
if [ -n "$found" ]; then
    echo "$found"
    exit 1
fi
echo "no widget opens links by itself"
