/*
 * Turns the command line, and an ini file it may name, into the public fields that configure the
 * local test service. parse registers the options, lets readConfig apply the file through a nested
 * parse on the same object, then lays the command line's own values over the result. Fields not
 * mentioned keep the value they had, so the file has to be read first. Account specs and port
 * lists go through small parsers that report failure by returning false. Fallbacks for ports and
 * accounts come near the end, and speed limits last, because they are matched against the final
 * account list.
 */
#include "peeroptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSettings>

#include "core/constants.h"
#include "feedroutes.h"

namespace {

// Serves both as the fallback when no account was given and as the source of the help text in
// builtInLimits, so a change here shows up in both.
QList<Account> defaultAccounts()
{
    QList<Account> accounts;
    Account free{QStringLiteral("free"), QStringLiteral("free"), 1001, 1, 3};
    free.limits = {500, 200};
    // The cast comes before the shift because 10 << 30 does not fit an int; as qint64 it is
    // 10737418240 bytes, or 10 GiB. The other sizes are widened for the same reason.
    free.transferLeft = qint64(10) << 30;
    free.maxUploadSize = quint64(2) << 30;
    free.email = QStringLiteral("free@kavro.invalid");
    Account premium{QStringLiteral("premium"), QStringLiteral("premium"), 1002, 2, 3};
    premium.transferLeft = qint64(100) << 30;
    premium.premiumExpiry = QDate(2030, 1, 1);
    premium.maxUploadSize = quint64(20) << 30;
    premium.email = QStringLiteral("premium@kavro.invalid");
    Account anonymous{QStringLiteral("anonymous"), QStringLiteral("anonymous"), 1000, 4 | 1, 3};
    anonymous.maxUploadSize = quint64(1) << 30;
    anonymous.limits = {200, 100};
    accounts << free << premium << anonymous;
    return accounts;
}

// Builds the part of the --limits help that lists the built-in accounts, joined by commas. The
// free account gives "free 500,200"; an account with neither limit above 0 gives its login and
// "none". One positive limit is enough for both numbers to be printed.
QString builtInLimits()
{
    QStringList texts;
    for (const Account &account : defaultAccounts()) {
        const SpeedLimits &limits = account.limits;
        texts << account.login + QLatin1Char(' ')
                        + (limits.download > 0 || limits.upload > 0
                                   ? QStringLiteral("%1,%2").arg(limits.download).arg(limits.upload)
                                   : QStringLiteral("none"));
    }
    return texts.join(QStringLiteral(", "));
}

} // namespace

// Runs once for the command line and, when --config is given, once more from inside readConfig on
// the same object. On false, error holds the reason and the fields parsed before the failure keep
// their new values. error must not be null, since the failure paths write to it unchecked.
bool PeerOptions::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The bundled local service: a login host on loopback"
                                               " with fault injection, driven by lines on stdin."));
    p.addHelpOption();
    // Naming an argument is what makes the parser expect a value after the option; the flag helper
    // below leaves it out, so such an option takes none.
    const auto value = [&p](const char *name, const char *help, const char *arg) {
        p.addOption(QCommandLineOption(
                QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(arg)));
    };
    const auto flag = [&p](const char *name, const char *help) {
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help)));
    };
    value("config", "Read options from this ini file (keys as the long options).", "file");
    flag("control", "Take commands on stdin (and end when it closes).");
    value("address", "Listen on this address (default 127.0.0.1).", "ip");
    value("login-ports", "Login host ports, comma separated; 0 lets the system choose.", "list");
    value("refuse", "Leave the first N login ports closed.", "n");
    value("tunnel-ports", "Ports that expect a CONNECT preamble first.", "list");
    flag("tunnel-close", "Close the connection instead of answering the preamble.");
    value("tunnel-trickle",
          "Answer the preamble with one byte every this many ms, never ending the answer.",
          "ms");
    value("drop-after", "Close the first connection after this many bytes sent.", "bytes");
    flag("byte-at-a-time", "Send everything one byte per write.");
    value("delay", "Delay every reply by this many ms.", "ms");
    flag("garbage", "Send a frame that does not unwrap before every reply.");
    value("keepalive", "Send a keep-alive every this many ms.", "ms");
    value("keepalive-late", "Send keep-alives this many ms after they are due.", "ms");
    value("greeting-points",
          "Send collected points right when a connection is ready (behind the tunnel's answer).",
          "n");
    value("slot-wait",
          "Refuse download slots with a wait: seconds[:count] (count: how many requests, all"
          " by default).",
          "spec");
    value("account",
          "Add an account login:password:userId:flags:rights[:transferLeft:points[:status"
          "[:recordVersion[:deleteKey[:maxUploadSize[:premiumExpiry]]]]]] (replaces the built-in"
          " free, premium and anonymous accounts; an empty field keeps its default: status -1,"
          " logged in; record version 3; moderator delete key 0; maximum upload size 1 GiB, in"
          " bytes; a premium account expires 30 days ahead, else give yyyy-MM-dd).",
          "spec");
    value("login-status", "Answer every login with this status.", "n");
    value("latest-version", "The latest client version named in login replies.", "version");
    value("first-latest-version",
          "The latest client version named in the first login reply; later ones name"
          " --latest-version.",
          "version");
    value("message", "The message text of login replies.", "text");
    // Registered directly because its description is put together at run time, while the value
    // helper takes plain character literals.
    p.addOption(QCommandLineOption(
            QStringLiteral("limits"),
            QStringLiteral("Account download and upload limits in KB/s, 0 for none:"
                           " account=down,up for one account, down,up for every account; may be"
                           " given again, a later one wins. The built-in accounts: %1; an account"
                           " given by --account has none.")
                    .arg(builtInLimits()),
            QStringLiteral("spec")));
    value("file-server",
          "Add a file server id:host:space[:mode[:flags[:down,up]]] (mode answer, split,"
          " silent, garbage or down; flags u and d turn uploads and downloads off; down,up the"
          " server's own download and upload limits in KB/s).",
          "spec");
    value("file-server-port", "The file servers' port; 0 lets the system choose.", "port");
    value("store",
          "Keep the file servers' files in this folder and serve what it holds at start (default:"
          " a temporary folder, removed when the service ends).",
          "folder");
    FileServerFaults::addOptions(p);
    FeedRoutes::addOptions(p);
    value("web-port", "Serve the web host on this port; 0 lets the system choose.", "port");
    flag("web-silent", "Read web requests but never answer them.");
    value("web-login-delay", "Answer POST /login.html this many ms late.", "ms");
    value("update-file", "Serve this file as /updates/Kavro.exe.", "file");
    value("update-key", "Sign the update file with this private key (PEM) for its .sig.", "file");
    value("update-fault",
          "Serve the update file with a fault: 404, redirect, cut, stalled, bad-signature or"
          " slow.",
          "fault");
    value("web-stall", "Stall the translation file of this path half-way.", "path");
    value("crash-reply",
          "Answer crash reports with 500, close without an answer (close) or never (stall).",
          "mode");
    value("toolbar-ad",
          "The tool-bar ad of login replies without Premium: kind:id[:width:height[:url]] (a url"
          " starting with / is on the web host; none: the web host's file of that kind; id 0:"
          " no ad).",
          "spec");
    value("popup-ad", "The pop-up ad of login replies without Premium, as --toolbar-ad.", "spec");
    value("ad-interval", "Minutes between pop-up ads (default 15).", "minutes");
    value("ad-at-start", "Whether the pop-up ad shows at once: 1 or 0 (default 1).", "flag");
    value("socks-port",
          "Serve a SOCKS5 front of the login host on this port; 0 lets the system choose.",
          "port");
    value("socks-login-name",
          "The login host's name that only the SOCKS5 front resolves (default"
          " login.kavro.invalid).",
          "name");
    // process() ends the program itself on an unknown option, a missing value or --help, so those
    // cases never come back through error. That also holds for the nested parse of the config
    // file: a key that is not an option name stops the service at start.
    p.process(arguments);

    // This must stay ahead of the assignments below. With delay=100 in the file and --delay 5 on
    // the command line, the nested parse sets replyDelayMs to 100 and the code below then replaces
    // it with 5. readConfig has already filled in error when it fails.
    if (p.isSet(QStringLiteral("config")) && !readConfig(p.value(QStringLiteral("config")), error))
        return false;
    const auto has = [&p](const char *name) { return p.isSet(QString::fromLatin1(name)); };
    // For an option given several times this yields the last value; the repeatable options are
    // read with p.values() instead, which keeps them all in order.
    const auto text = [&p](const char *name) { return p.value(QString::fromLatin1(name)); };
    if (has("address") && !address.setAddress(text("address"))) {
        *error = QStringLiteral("bad address");
        return false;
    }
    // parsePorts empties its target first, so a list on the command line replaces the one from the
    // config file instead of adding to it.
    if (has("login-ports") && !parsePorts(text("login-ports"), &loginPorts)) {
        *error = QStringLiteral("bad port list");
        return false;
    }
    if (has("tunnel-ports") && !parsePorts(text("tunnel-ports"), &tunnelPorts)) {
        *error = QStringLiteral("bad tunnel port list");
        return false;
    }
    if (has("refuse"))
        refusedPorts = text("refuse").toInt();
    // Flags are combined with their earlier value, because a plain assignment from has() would
    // clear what the config file switched on. The command line can therefore add a flag but not
    // take one away.
    control = control || has("control");
    tunnelClose = tunnelClose || has("tunnel-close");
    if (has("tunnel-trickle"))
        tunnelTrickleMs = text("tunnel-trickle").toInt();
    if (has("drop-after"))
        dropAfterBytes = text("drop-after").toLongLong();
    byteAtATime = byteAtATime || has("byte-at-a-time");
    if (has("delay"))
        replyDelayMs = text("delay").toInt();
    garbageBeforeReply = garbageBeforeReply || has("garbage");
    if (has("keepalive"))
        keepAliveMs = text("keepalive").toInt();
    if (has("keepalive-late"))
        keepAliveLateMs = text("keepalive-late").toInt();
    if (has("greeting-points"))
        greetingPoints = text("greeting-points").toInt();
    if (has("slot-wait")) {
        // "30:2" gives 30 seconds for two requests. A plain "30" has no second part, so the count
        // becomes -1, which SlotReplies takes as no end to the refusals.
        const QStringList wait = text("slot-wait").split(QLatin1Char(':'));
        slotWaitSeconds = wait.value(0).toInt();
        slotRefusals = wait.value(1, QStringLiteral("-1")).toInt();
    }
    // One bad spec fails the whole parse, and error names the spec so that it can be found among
    // several.
    for (const QString &spec : p.values(QStringLiteral("account"))) {
        Account account;
        if (!parseAccount(spec, &account)) {
            *error = QStringLiteral("bad account: ") + spec;
            return false;
        }
        accounts.append(account);
    }
    if (has("login-status"))
        loginStatus = text("login-status").toInt();
    if (has("latest-version"))
        latestVersion = text("latest-version").toFloat();
    if (has("first-latest-version"))
        firstLatestVersion = text("first-latest-version").toFloat();
    if (has("message"))
        loginMessage = text("message");
    for (const QString &spec : p.values(QStringLiteral("file-server"))) {
        FileServerConfig server;
        if (!FileServerConfig::parse(spec, &server)) {
            *error = QStringLiteral("bad file server: ") + spec;
            return false;
        }
        fileServers.append(server);
    }
    if (has("file-server-port"))
        fileServerPort = quint16(text("file-server-port").toUInt());
    if (has("store"))
        storeFolder = text("store");
    fileFaults.read(p);
    // Appended, not assigned, so commands from the config file stay and come before those of the
    // command line.
    feedCommands += FeedRoutes::commandsFrom(p);
    if (has("web-port"))
        webPort = text("web-port").toInt();
    webSilent = webSilent || has("web-silent");
    if (has("web-login-delay"))
        webLoginDelayMs = text("web-login-delay").toInt();
    if (has("update-file"))
        updateFile = text("update-file");
    if (has("update-key"))
        updateKey = text("update-key");
    if (has("update-fault"))
        updateFault = text("update-fault");
    if (has("web-stall"))
        webStall = text("web-stall");
    if (has("crash-reply"))
        crashReply = text("crash-reply");
    if (has("toolbar-ad"))
        toolBarAd = text("toolbar-ad");
    if (has("popup-ad"))
        popUpAd = text("popup-ad");
    if (has("ad-interval"))
        adInterval = text("ad-interval").toInt();
    // Any number other than 0 counts as yes.
    if (has("ad-at-start"))
        adAtStart = text("ad-at-start").toInt() != 0;
    if (has("socks-port"))
        socksPort = text("socks-port").toInt();
    if (has("socks-login-name"))
        socksLoginName = text("socks-login-name");
    // The fallback waits until the options are read, so that a given list does not have the
    // default port in it as well.
    if (loginPorts.isEmpty())
        loginPorts.append(Wire::DefaultLoginPort);
    if (accounts.isEmpty())
        accounts = defaultAccounts();
    // Comes after the accounts are settled, including the built-in ones, because a spec naming a
    // login that is not in the list is an error. Run earlier, --limits free=100,50 would fail
    // without any --account.
    if (!applyLimits(p.values(QStringLiteral("limits")))) {
        *error = QStringLiteral("bad limits");
        return false;
    }
    return true;
}

// In the order given, so that a later spec wins over an earlier one.
bool PeerOptions::applyLimits(const QStringList &specs)
{
    for (const QString &spec : specs) {
        // Without an equals sign the index is -1: qMax keeps the login empty and mid(0) takes the
        // whole text as limits. For "free=500,200" the index is 4, so the login is "free" and the
        // limits text starts at 5.
        const int equals = spec.indexOf(QLatin1Char('='));
        const QString login = spec.left(qMax(equals, 0));
        SpeedLimits limits;
        if (!SpeedLimits::parse(spec.mid(equals + 1), &limits))
            return false;
        // Tells a spec that matched nothing from one that was applied, so a mistyped login is
        // reported instead of being ignored.
        bool known = false;
        for (Account &account : accounts) {
            // There is no early exit from the loop: a spec without a login is meant for the whole
            // list, and accounts sharing a login all receive the limits.
            if (equals < 0 || account.login == login) {
                account.limits = limits;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

// The config file holds the same options as the command line; the command line wins.
bool PeerOptions::readConfig(const QString &path, QString *error)
{
    // QSettings presents a missing file as an empty one, so without this check a wrong path would
    // quietly leave the defaults in place.
    if (!QFileInfo(path).isReadable()) {
        *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    const QStringList keys = ini.childKeys();
    // The parser skips the first argument as the program name; without this entry the first real
    // option would be lost.
    QStringList arguments{QStringLiteral("kavro-peer")};
    for (const QString &key : keys) {
        const QString value = ini.value(key).toString();
        // Leaving this key out keeps the nested parse from entering readConfig again, so one file
        // cannot pull in another or itself.
        if (key == QLatin1String("config"))
            continue;
        // An option written as key=true becomes the bare --key, since flags take no value. Other
        // values are passed as a separate argument after the option.
        if (value == QLatin1String("true"))
            arguments << QStringLiteral("--") + key;
        else
            arguments << QStringLiteral("--") + key << value;
    }
    // In this group the key is the login and the value is the rest of an account spec. The line
    // bob=secret:1003:2:3 becomes --account bob:secret:1003:2:3 and goes through parseAccount like
    // one typed by hand.
    ini.beginGroup(QStringLiteral("Accounts"));
    for (const QString &key : ini.childKeys())
        arguments << QStringLiteral("--account")
                  << key + QLatin1Char(':') + ini.value(key).toString();
    ini.endGroup();
    return parse(arguments, error);
}

// Fills account from a colon-separated spec and returns false when one of the five leading fields
// is missing or a given expiry date is not valid. On false the account may be partly filled, and
// parse drops it.
bool PeerOptions::parseAccount(const QString &text, Account *account)
{
    // Colons separate the fields and there is no escape for them, so neither a login nor a
    // password can contain one.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 5)
        return false;
    account->login = parts[0];
    account->password = parts[1];
    account->userId = parts[2].toInt();
    account->flags = qint8(parts[3].toInt());
    account->rights = qint8(parts[4].toInt());
    // Treats a missing field and an empty one alike. In "bob:pw:1003:2:3::50" field 5 is empty and
    // becomes 0, field 6 is 50, and field 7 does not exist, so the status becomes -1. value() is
    // needed here because indexing past the end of the list is not allowed.
    const auto field = [&parts](int index, const char *fallback) {
        const QString part = parts.value(index);
        return part.isEmpty() ? QString::fromLatin1(fallback) : part;
    };
    account->transferLeft = field(5, "0").toLongLong();
    account->points = field(6, "0").toInt();
    account->status = qint8(field(7, "-1").toInt());
    account->recordVersion = qint8(field(8, "3").toInt());
    account->moderatorDeleteKey = field(9, "0").toULongLong();
    account->maxUploadSize = field(10, "1073741824").toULongLong();
    account->email = account->login + QStringLiteral("@kavro.invalid");
    // Read without the fallback helper because the default depends on the flags. A given date is
    // stored whatever the flags are, and one that does not exist, such as 2030-02-30, rejects the
    // account.
    const QString expiry = parts.value(11);
    if (!expiry.isEmpty()) {
        account->premiumExpiry = QDate::fromString(expiry, Qt::ISODate);
        return account->premiumExpiry.isValid();
    }
    // Bit 2 marks a premium account. Counting from today keeps such an account valid whenever the
    // service is started; without the bit the expiry stays as it was.
    if (account->flags & 2)
        account->premiumExpiry = QDate::currentDate().addDays(30);
    return true;
}

bool PeerOptions::parsePorts(const QString &text, QList<quint16> *ports)
{
    ports->clear();
    // Empty parts are dropped, so "8001,,8002" gives two ports and an empty text gives none. Port
    // 0 is accepted, as it asks the system to choose.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint port = part.toUInt(&ok);
        // The range is checked before the cast, which would otherwise wrap 65537 to 1. A negative
        // number already fails in toUInt.
        if (!ok || port > 0xffff)
            return false;
        ports->append(quint16(port));
    }
    // A list without a single port counts as an error, so an option that was given never falls
    // back to the default unnoticed.
    return !ports->isEmpty();
}
