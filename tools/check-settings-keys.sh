#!/bin/bash
# Settings keys are spelt once, in core/settingskeys.h, and as the key table spells them (ini
# keys are case-sensitive here): the header holds exactly the table's keys and our own, and no
# other source spells a key inline, so a misspelt or mis-cased key fails here.
cd "${1:-$(dirname "$0")/..}" || exit 2
header=core/settingskeys.h

table=$(cat <<'KEYS'
Appearance/BigMenuIcons
Appearance/CustomChartStyles
Appearance/DownloadChartNearTabs
Appearance/DownloadChartStyle
Appearance/DraggableSmallMenu
Appearance/SmallMenuIcons
Appearance/SpeedChartHeight
Appearance/SystemListItems
Appearance/SystemProgressBar
Appearance/SystemTabs
Appearance/TabRoundness
Appearance/TransparentMainWindow
Appearance/TransparentStatusBar
Appearance/UploadChartNearTabs
Appearance/UploadChartStyle
Connection/DisplayDownloadSpeedChart
Connection/DisplayUploadSpeedChart
Connection/DownloadSpeedChartAlwaysVisible
Connection/DownloadSpeedLimit
Connection/FSPort
Connection/LSPort
Connection/Proxy/Auth
Connection/Proxy/Enabled
Connection/Proxy/Host
Connection/Proxy/Password
Connection/Proxy/Port
Connection/Proxy/Type
Connection/Proxy/Username
Connection/TitleSpeedInfo
Connection/UploadSpeedChartAlwaysVisible
Connection/UploadSpeedLimit
Feed-%1/Active
Feed-%1/Destination
Feed-%1/DownloadCache
Feed-%1/Filter
Feed-%1/Password
Feed-%1/Source
Feed/CheckDaily
Feed/CheckDays
Feed/CheckHourly
Feed/CheckOnSystemIdle
Feed/CheckTime
Feed/CheckWithProgramStart
Feed/DownloadAutomatically
Feed/HoursInterval
Main/ActiveTab
Main/ApplicationTheme
Main/AskBeforeClose
Main/AutoCleanup
Main/BrowserIntegration
Main/ClipboardAutoDownload
Main/ClipboardAutoLocation
Main/DefaultPassword
Main/DownloadDirHistory
Main/DownloadLastDir
Main/DownloadsFolder
Main/KavroVersion
Main/Language
Main/LastDownloadPassword
Main/LookForHashcodeInClipboard
Main/MinimizeToTray
Main/ModifyPalette
Main/PaletteModifier
Main/ShowSplashScreen
Main/StartMinimized
Main/UploadLastDir
Main/UploadsFolder
Main/UserData
Main/Win7TaskbarWholeQueue
Notify/CloseOnClick
Notify/CloseTimer
Notify/Downloaded
Notify/Draggable
Notify/IncludeQueue
Notify/NotifyOnMMB
Notify/ShowWhenHovered
Notify/StatusTime
Notify/Uploaded
Questions/
Shutdown/DownloadShutdownAction
Shutdown/DownloadShutdownEnabled
Shutdown/DownloadShutdownFiles
Shutdown/UploadShutdownAction
Shutdown/UploadShutdownEnabled
Shutdown/UploadShutdownFiles
States/DdList
States/DlList
States/MainToolBars
States/UdList
States/UlList
States/WindowGeometry
KEYS
)
# Ours: where the login host and the web host are, and the support address of the forced logout.
own="Connection/LoginHost
Connection/WebHost
Connection/SupportMail"
known=$(printf '%s\n%s\n' "$table" "$own" | sort)

failed=0
spelt=$(grep -o 'QStringLiteral("[^"]*")' "$header" | sed 's/^QStringLiteral("//; s/")$//' | sort)
extra=$(comm -13 <(echo "$known") <(echo "$spelt"))
missing=$(comm -23 <(echo "$known") <(echo "$spelt"))
if [ -n "$extra" ]; then
    echo "not in the key table, in $header:"
    echo "$extra"
    failed=1
fi
if [ -n "$missing" ]; then
    echo "missing from $header:"
    echo "$missing"
    failed=1
fi
if [ "$(echo "$spelt" | uniq -d)" ]; then
    echo "spelt twice in $header:"
    echo "$spelt" | uniq -d
    failed=1
fi

# A quoted "Group/Key" outside comments: a known group in any case, or any word before a slash
# and a capital.
groups='"(main|connection|appearance|notify|feed|feed-%1|shutdown|states|questions)/'
generic='"[A-Za-z]+(-%1)?/[A-Z]'
keyLike() {
    grep -qiE "$groups" <<<"$1" || grep -qE "$generic" <<<"$1"
}
while IFS= read -r hit; do
    rest=${hit#*:}
    code=$(sed -E 's#(^|[[:space:]])//.*##' <<<"${rest#*:}")
    keyLike "$code" || continue
    echo "spell it through $header: $hit"
    failed=1
done < <({
    grep -rniE --include='*.cpp' --include='*.h' "$groups" app core widgets dialogs crash platform
    grep -rnE --include='*.cpp' --include='*.h' "$generic" app core widgets dialogs crash platform
} | grep -v "^$header:" | sort -u)
[ $failed = 0 ] && echo "every settings key is spelt once, as the table spells it"
exit $failed
