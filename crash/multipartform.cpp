/*
 * Turns report items into a multipart/form-data body, with text items sent as they are and other
 * items treated as the path of a file to attach. The same boundary must go to build() and
 * contentType(), or the receiver cannot split the parts. Parts follow the hash's order, which is
 * not fixed.
 */
#include "crash/multipartform.h"

#include "crash/regularfile.h"

#include <QFileInfo>
#include <QUuid>

QByteArray MultipartForm::build(const QHash<QString, ReportItem> &items, const QByteArray &boundary)
{
    QByteArray body;
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        if (it->kind == ReportItem::CustomField || !it->include)
            continue;
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + it.key().toUtf8()
                + '"';
        if (it->kind == ReportItem::Text)
            body += "\r\n\r\n" + it->data;
        else
            body += filePart(it->data);
        body += "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

QByteArray MultipartForm::filePart(const QByteArray &path)
{
    const QString name = QString::fromUtf8(path);
    QByteArray part = "; filename=\"" + QFileInfo(name).fileName().toLatin1()
            + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    bool read = false;
    const QByteArray content = RegularFile::read(name, MaxFileBytes, &read);
    // An unread file still gets its part headers, with no content. Otherwise qCompress() puts the
    // uncompressed length in four bytes before the zlib data.
    return read ? part + qCompress(content, 9) : part;
}

QByteArray MultipartForm::contentType(const QByteArray &boundary)
{
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray MultipartForm::newBoundary()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
}
