#!/bin/bash
# Fails when the sources hold a text that the Polish catalogue lacks or leaves untranslated.
# lupdate runs over the sources into a copy of the catalogue, so the catalogue itself is never
# rewritten here. Arguments: the source folder and the lupdate program (both optional).
cd "${1:-$(dirname "$0")/..}" || exit 2
lupdate=${2:-lupdate}
catalogue=resources/translations/kavro_pl.ts
folders=(core widgets app dialogs crash platform)
update="lupdate -I . -locations none ${folders[*]} -ts $catalogue"

if ! command -v "$lupdate" >/dev/null; then
    echo "$lupdate not found: install qttools5-dev-tools"
    exit 2
fi
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cp "$catalogue" "$work/catalogue.ts" || exit 2
if ! "$lupdate" -I . -locations none "${folders[@]}" -ts "$work/catalogue.ts" >"$work/log" 2>&1; then
    cat "$work/log"
    exit 2
fi

# One line per message: its state, context, source and disambiguation, tab-separated.
entries() {
    awk 'BEGIN { RS = "</message>" }
        function plain(text) {
            gsub(/&lt;/, "<", text)
            gsub(/&gt;/, ">", text)
            gsub(/&quot;/, "\"", text)
            gsub(/&apos;/, "\047", text)
            gsub(/&amp;/, "\\&", text)
            gsub(/\n/, "\\n", text)
            return text
        }
        function between(text, first, last,    start, rest) {
            start = index(text, first)
            if (start == 0)
                return ""
            rest = substr(text, start + length(first))
            return substr(rest, 1, index(rest, last) - 1)
        }
        {
            while (index($0, "<name>") > 0) {
                context = between($0, "<name>", "</name>")
                $0 = substr($0, index($0, "</name>") + 7)
            }
            if (index($0, "<source>") == 0)
                next
            source = plain(between($0, "<source>", "</source>"))
            state = index($0, "type=\"unfinished\"") > 0 ? "unfinished" : "done"
            comment = plain(between($0, "<comment>", "</comment>"))
            printf "%s\t%s\t%s\t%s\n", state, context, source, comment
        }' "$1"
}

entries "$catalogue" >"$work/known" && entries "$work/catalogue.ts" >"$work/updated" || exit 2
awk -F'\t' 'NR == FNR { known[$2 FS $3 FS $4] = 1; next }
    $1 == "unfinished" {
        key = $2 FS $3 FS $4
        printf "%s in %s: %s%s\n", (key in known) ? "untranslated" : "missing", $2, $3, \
               $4 == "" ? "" : " (" $4 ")"
        found = 1
    }
    END { exit found ? 1 : 0 }' "$work/known" "$work/updated"
case $? in
0) echo "every text of the sources is translated in $catalogue" ;;
1)
    echo "Update the catalogue with: $update"
    echo "then translate those entries and drop their type=\"unfinished\"."
    exit 1
    ;;
*) exit 2 ;;
esac
