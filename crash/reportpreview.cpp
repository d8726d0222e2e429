/*
 * Turns a file into something a rich text view can show, choosing by suffix: images become a tag
 * that points at the file, txt and ini files stay plain text, xml is coloured and everything else
 * is dumped in hex. Apart from images, the content comes through RegularFile::head, so a device or
 * a pipe gives an empty preview instead of blocking. The caller must show the text in the format
 * handed back, since only the HTML forms are escaped.
 */
#include "crash/reportpreview.h"

#include "crash/regularfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

QString ReportPreview::ofFile(const QString &path, Format *format)
{
    const QFileInfo info(path);
    // A missing file gets no suffix and so ends as a hex dump without rows.
    const QString suffix = info.exists() ? info.suffix().toLower() : QString();
    static const QStringList images = {QStringLiteral("png"),
                                       QStringLiteral("jpg"),
                                       QStringLiteral("gif"),
                                       QStringLiteral("jpeg"),
                                       QStringLiteral("svg")};
    if (images.contains(suffix)) {
        *format = Image;
        // The file itself is not read here; the path is escaped because a quote in it would end
        // the attribute.
        return QStringLiteral("<img src=\"%1\" />").arg(path.toHtmlEscaped());
    }
    const QByteArray bytes = RegularFile::head(path, MaxBytes);
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("ini")) {
        *format = PlainText;
        return QString::fromUtf8(bytes);
    }
    *format = Html;
    return suffix == QLatin1String("xml") ? xmlHighlight(bytes) : hexDump(bytes);
}

// Each row shows the offset, up to 16 bytes in hex and the same bytes as characters. The last row
// may be shorter.
QString ReportPreview::hexDump(const QByteArray &bytes)
{
    QString text = QStringLiteral("<pre style=\"margin: 5px; padding: 15px;\">");
    for (int row = 0; row < bytes.size(); row += 16) {
        QString hex;
        QString characters;
        for (int i = row; i < qMin(row + 16, bytes.size()); ++i) {
            const uchar byte = uchar(bytes.at(i));
            hex += QStringLiteral("%1 ").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
            // A dash follows the eighth byte, so a full row takes 16 * 3 + 2 = 50 characters, the
            // width the column is padded to below. A last row of 3 bytes has 9 characters and gets
            // 41 spaces, which keeps the character column aligned.
            if (i - row == 7)
                hex += QLatin1String("- ");
            if (byte < 32 || byte == 127 || byte == 255)
                characters += QLatin1Char('.');
            else if (byte == '<')
                characters += QLatin1String("&lt;");
            else if (byte == '>')
                characters += QLatin1String("&gt;");
            else
                characters += QChar(byte);
        }
        const QString offset = QStringLiteral("%1").arg(uint(row), 8, 16, QLatin1Char('0'));
        text += QStringLiteral("<font color=\"#00F\">%1</font> ").arg(offset.toUpper());
        text += hex.leftJustified(50) + QLatin1Char(' ') + characters + QLatin1Char('\n');
    }
    return text + QLatin1String("</pre>");
}

QString ReportPreview::xmlHighlight(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // The ampersand goes first; later it would escape the entities that the other replacements put
    // in.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('\''), QLatin1String("&#039;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // The rules match the escaped text and run in this order, each on the result of the one
    // before. The font tags they insert carry raw quotes, so the attribute rule, which looks for
    // escaped ones, does not take their color attributes for the document's own.
    static const QPair<QRegularExpression, QString> rules[] = {
            {QRegularExpression(QStringLiteral("&lt;([/]*)(.*?)([\\s]*)&gt;")),
             QStringLiteral("<font color=\"#00F\">&lt;\\1\\2\\3&gt;</font>")},
            {QRegularExpression(QStringLiteral("&lt;([\\?])(.*?)([\\?])&gt;")),
             QStringLiteral("<font color=\"#800000\">&lt;\\1\\2\\3&gt;</font>")},
            {QRegularExpression(QStringLiteral("&lt;([^\\s\\?/=])(.*?)([\\[\\s/]|&gt;)")),
             QStringLiteral("&lt;<font color=\"#00F\">\\1\\2</font>\\3")},
            {QRegularExpression(QStringLiteral("&lt;([/])([^\\s]*?)([\\s\\]]*?)&gt;")),
             QStringLiteral("&lt;\\1<font color=\"#00F\">\\2</font>\\3&gt;")},
            {QRegularExpression(QStringLiteral("([^\\s]*)\\=(&quot;|')(.*?)(&quot;|')")),
             QStringLiteral("<font color=\"#F00\">\\1</font><font color=\"#000\">=</font><font "
                            "color=\"#8000FF\">\\2\\3\\4</font>")},
            {QRegularExpression(QStringLiteral("&lt;(.*?)(\\[)(.*?)(\\])&gt;")),
             QStringLiteral("&lt;\\1<font color=\"#F00\">\\2\\3\\4</font>&gt;")},
    };
    for (const auto &rule : rules)
        text.replace(rule.first, rule.second);
    text.replace(QLatin1Char('\t'), QLatin1String("    "));
    return QStringLiteral("<pre style=\"margin: 5px; padding: 15px; font-size: 10px;\">%1</pre>")
            .arg(text);
}

QString ReportPreview::formatSize(qint64 size)
{
    // Translated once, at the first call; a language change after that does not reach these units.
    static const QStringList units = {
            QCoreApplication::translate("CrashReporter", "B"),
            QCoreApplication::translate("CrashReporter", "KB"),
            QCoreApplication::translate("CrashReporter", "MB"),
            QCoreApplication::translate("CrashReporter", "GB"),
            QCoreApplication::translate("CrashReporter", "TB"),
            QCoreApplication::translate("CrashReporter", "PB"),
            QCoreApplication::translate("CrashReporter", "EB"),
            QCoreApplication::translate("CrashReporter", "ZB"),
            QCoreApplication::translate("CrashReporter", "YB"),
    };
    // The whole part of the logarithm to base 1024 picks the unit: 5000000 gives 2.2, so index 2,
    // and 5000000 / 1048576 shows as 4.77 MB in an English locale. Zero and negative sizes have no
    // usable logarithm and stay in bytes.
    const int index = size > 0 ? qBound(0, int(std::log(double(size)) / std::log(1024.0)), 8) : 0;
    const double value = double(size) / std::pow(1024.0, index);
    return QLocale().toString(value, 'f', 2) + QLatin1Char(' ') + units.at(index);
}
