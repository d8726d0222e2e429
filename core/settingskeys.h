/*
 * Names the entries of the settings store as shared string constants, so that readers and writers
 * address the same entry. The part before the first slash is the group, which QSettings writes as
 * a section of an ini file, and the rest is the key inside it. Constants are used as they stand,
 * except the numbered feed ones, which are templates, and the questions prefix, which needs a
 * suffix. The text is the stored form: changing it makes values saved under the earlier spelling
 * unreachable, while renaming a constant affects the code alone.
 */
#pragma once

#include <QString>

// Every key of the settings store, spelt once: ini keys are case-sensitive here. Defaults stay
// with each reader, since readers of one key may differ.
namespace Key {

// Main
inline const QString MainApplicationTheme = QStringLiteral("Main/ApplicationTheme");
inline const QString MainDownloadsFolder = QStringLiteral("Main/DownloadsFolder");
inline const QString MainUploadsFolder = QStringLiteral("Main/UploadsFolder");
inline const QString MainStartMinimized = QStringLiteral("Main/StartMinimized");
inline const QString MainMinimizeToTray = QStringLiteral("Main/MinimizeToTray");
inline const QString MainLookForHashcodeInClipboard
        = QStringLiteral("Main/LookForHashcodeInClipboard");
inline const QString MainAskBeforeClose = QStringLiteral("Main/AskBeforeClose");
inline const QString MainModifyPalette = QStringLiteral("Main/ModifyPalette");
inline const QString MainPaletteModifier = QStringLiteral("Main/PaletteModifier");
inline const QString MainAutoCleanup = QStringLiteral("Main/AutoCleanup");
inline const QString MainShowSplashScreen = QStringLiteral("Main/ShowSplashScreen");
inline const QString MainWin7TaskbarWholeQueue = QStringLiteral("Main/Win7TaskbarWholeQueue");
inline const QString MainClipboardAutoDownload = QStringLiteral("Main/ClipboardAutoDownload");
inline const QString MainClipboardAutoLocation = QStringLiteral("Main/ClipboardAutoLocation");
// Sealed by StoredSecrets: read and write it through that class, because a plain QSettings read
// returns the sealed text, marker included, instead of the password.
inline const QString MainDefaultPassword = QStringLiteral("Main/DefaultPassword");
inline const QString MainLastDownloadPassword = QStringLiteral("Main/LastDownloadPassword");
inline const QString MainDownloadLastDir = QStringLiteral("Main/DownloadLastDir");
inline const QString MainDownloadDirHistory = QStringLiteral("Main/DownloadDirHistory");
inline const QString MainUploadLastDir = QStringLiteral("Main/UploadLastDir");
inline const QString MainLanguage = QStringLiteral("Main/Language");
inline const QString MainBrowserIntegration = QStringLiteral("Main/BrowserIntegration");
inline const QString MainActiveTab = QStringLiteral("Main/ActiveTab");
// Holds the text StoredCredentials::encode returns, login and password together, encrypted and in
// Base64. It carries no StoredSecrets marker, so it has to go through StoredCredentials::decode;
// StoredSecrets::read would take it for a clear value and hand it back undecoded.
inline const QString MainUserData = QStringLiteral("Main/UserData");
inline const QString MainKavroVersion = QStringLiteral("Main/KavroVersion");

// Connection
inline const QString ConnectionDisplayDownloadSpeedChart
        = QStringLiteral("Connection/DisplayDownloadSpeedChart");
inline const QString ConnectionDisplayUploadSpeedChart
        = QStringLiteral("Connection/DisplayUploadSpeedChart");
inline const QString ConnectionDownloadSpeedChartAlwaysVisible
        = QStringLiteral("Connection/DownloadSpeedChartAlwaysVisible");
inline const QString ConnectionUploadSpeedChartAlwaysVisible
        = QStringLiteral("Connection/UploadSpeedChartAlwaysVisible");
inline const QString ConnectionTitleSpeedInfo = QStringLiteral("Connection/TitleSpeedInfo");
inline const QString ConnectionDownloadSpeedLimit = QStringLiteral("Connection/DownloadSpeedLimit");
inline const QString ConnectionUploadSpeedLimit = QStringLiteral("Connection/UploadSpeedLimit");
inline const QString ConnectionLSPort = QStringLiteral("Connection/LSPort");
inline const QString ConnectionFSPort = QStringLiteral("Connection/FSPort");
// The second slash nests a subgroup: in an ini file the proxy entries stay in the Connection
// section, and this key is written there as Proxy\Enabled.
inline const QString ConnectionProxyEnabled = QStringLiteral("Connection/Proxy/Enabled");
inline const QString ConnectionProxyType = QStringLiteral("Connection/Proxy/Type");
inline const QString ConnectionProxyHost = QStringLiteral("Connection/Proxy/Host");
inline const QString ConnectionProxyPort = QStringLiteral("Connection/Proxy/Port");
inline const QString ConnectionProxyAuth = QStringLiteral("Connection/Proxy/Auth");
inline const QString ConnectionProxyUsername = QStringLiteral("Connection/Proxy/Username");
// One of the entries StoredSecrets seals. The list of keys in its implementation names this
// constant, so a new secret setting has to be added there as well to have a clear value sealed at
// start-up.
inline const QString ConnectionProxyPassword = QStringLiteral("Connection/Proxy/Password");
inline const QString ConnectionLoginHost = QStringLiteral("Connection/LoginHost");
inline const QString ConnectionWebHost = QStringLiteral("Connection/WebHost");
inline const QString ConnectionSupportMail = QStringLiteral("Connection/SupportMail");

// Appearance
inline const QString AppearanceSystemListItems = QStringLiteral("Appearance/SystemListItems");
inline const QString AppearanceSystemProgressBar = QStringLiteral("Appearance/SystemProgressBar");
inline const QString AppearanceTransparentStatusBar
        = QStringLiteral("Appearance/TransparentStatusBar");
inline const QString AppearanceTransparentMainWindow
        = QStringLiteral("Appearance/TransparentMainWindow");
inline const QString AppearanceSmallMenuIcons = QStringLiteral("Appearance/SmallMenuIcons");
inline const QString AppearanceDraggableSmallMenu = QStringLiteral("Appearance/DraggableSmallMenu");
inline const QString AppearanceDownloadChartNearTabs
        = QStringLiteral("Appearance/DownloadChartNearTabs");
inline const QString AppearanceUploadChartNearTabs
        = QStringLiteral("Appearance/UploadChartNearTabs");
inline const QString AppearanceBigMenuIcons = QStringLiteral("Appearance/BigMenuIcons");
inline const QString AppearanceSystemTabs = QStringLiteral("Appearance/SystemTabs");
inline const QString AppearanceTabRoundness = QStringLiteral("Appearance/TabRoundness");
inline const QString AppearanceSpeedChartHeight = QStringLiteral("Appearance/SpeedChartHeight");
inline const QString AppearanceCustomChartStyles = QStringLiteral("Appearance/CustomChartStyles");
inline const QString AppearanceDownloadChartStyle = QStringLiteral("Appearance/DownloadChartStyle");
inline const QString AppearanceUploadChartStyle = QStringLiteral("Appearance/UploadChartStyle");

// Notify
inline const QString NotifyDownloaded = QStringLiteral("Notify/Downloaded");
inline const QString NotifyUploaded = QStringLiteral("Notify/Uploaded");
inline const QString NotifyNotifyOnMMB = QStringLiteral("Notify/NotifyOnMMB");
inline const QString NotifyStatusTime = QStringLiteral("Notify/StatusTime");
inline const QString NotifyCloseTimer = QStringLiteral("Notify/CloseTimer");
inline const QString NotifyDraggable = QStringLiteral("Notify/Draggable");
inline const QString NotifyCloseOnClick = QStringLiteral("Notify/CloseOnClick");
inline const QString NotifyIncludeQueue = QStringLiteral("Notify/IncludeQueue");
inline const QString NotifyShowWhenHovered = QStringLiteral("Notify/ShowWhenHovered");

// Feed
inline const QString FeedDownloadAutomatically = QStringLiteral("Feed/DownloadAutomatically");
// The entries of the plain Feed group carry no feed number. The groups of single feeds are Feed-1,
// Feed-2 and so on, and the hyphen keeps the two kinds apart.
inline const QString FeedCheckWithProgramStart = QStringLiteral("Feed/CheckWithProgramStart");
inline const QString FeedCheckOnSystemIdle = QStringLiteral("Feed/CheckOnSystemIdle");
inline const QString FeedCheckHourly = QStringLiteral("Feed/CheckHourly");
inline const QString FeedCheckDaily = QStringLiteral("Feed/CheckDaily");
inline const QString FeedHoursInterval = QStringLiteral("Feed/HoursInterval");
inline const QString FeedCheckTime = QStringLiteral("Feed/CheckTime");
inline const QString FeedCheckDays = QStringLiteral("Feed/CheckDays");

// Shutdown
inline const QString ShutdownDownloadShutdownEnabled
        = QStringLiteral("Shutdown/DownloadShutdownEnabled");
inline const QString ShutdownUploadShutdownEnabled
        = QStringLiteral("Shutdown/UploadShutdownEnabled");
inline const QString ShutdownDownloadShutdownFiles
        = QStringLiteral("Shutdown/DownloadShutdownFiles");
inline const QString ShutdownUploadShutdownFiles = QStringLiteral("Shutdown/UploadShutdownFiles");
// Holds a ShutdownAction value, from 0 for ShutDown to 5 for LogOff, so the numbers in that enum
// must keep their meaning once they are in saved settings.
inline const QString ShutdownDownloadShutdownAction
        = QStringLiteral("Shutdown/DownloadShutdownAction");
// Takes the same values as the download action but is a separate entry, so the two directions can
// end differently.
inline const QString ShutdownUploadShutdownAction = QStringLiteral("Shutdown/UploadShutdownAction");

// States
inline const QString StatesMainToolBars = QStringLiteral("States/MainToolBars");
inline const QString StatesWindowGeometry = QStringLiteral("States/WindowGeometry");
inline const QString StatesDlList = QStringLiteral("States/DlList");
inline const QString StatesUlList = QStringLiteral("States/UlList");
inline const QString StatesDdList = QStringLiteral("States/DdList");
inline const QString StatesUdList = QStringLiteral("States/UdList");

// One group per feed, numbered from 1: arg() the number.
inline const QString FeedSource = QStringLiteral("Feed-%1/Source");
// FeedActive.arg(2) gives Feed-2/Active. Without arg() the %1 would stay in the key, and the feeds
// would share one entry.
inline const QString FeedActive = QStringLiteral("Feed-%1/Active");
inline const QString FeedDestination = QStringLiteral("Feed-%1/Destination");
// Sealed for each feed. StoredSecrets finds these entries by counting up from 1 until a Source is
// missing, so the numbers must run without a gap: with feeds 1, 2 and 4 stored, the password of 4
// would not be reached.
inline const QString FeedPassword = QStringLiteral("Feed-%1/Password");
inline const QString FeedFilter = QStringLiteral("Feed-%1/Filter");
// Text in the form encodeDownloadCache gives, four digits for each 16-bit checksum: 0x00ff and
// 0x1a2b are stored as 00ff1a2b. The leading zeros are needed to split the text again.
inline const QString FeedDownloadCache = QStringLiteral("Feed-%1/DownloadCache");

// Followed by the question's hash.
inline const QString QuestionsPrefix = QStringLiteral("Questions/");

} // namespace Key
