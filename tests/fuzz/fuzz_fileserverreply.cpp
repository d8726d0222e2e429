/*
 * Drives a VexoProvider through one request whose answer comes from a memory buffer. The task and
 * the upload file are made on the first call and shared by later inputs, while the provider and
 * buffer are new for each. The connected step and the request come first, then the buffer becomes
 * the input and the read is triggered.
 */
#include <cstdlib>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "core/hashcode.h"
#include "core/task.h"
#include "core/vexoprovider.h"
#include "fuzzapp.h"

namespace {

const qint64 FileSize = 40000;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

Task *makeTask()
{
    Hashcode hashcode;
    hashcode.setServerId(7);
    hashcode.setFileName(QStringLiteral("file.bin"));
    hashcode.setSize(FileSize);
    hashcode.setPath(QStringLiteral("files/123456789"));
    hashcode.setHashModifier(5);
    auto *task = new Task(nullptr);
    // The key reaches the task as text, so generate and parse must agree on these fields before
    // any input runs.
    if (!task->hashcode()->parse(hashcode.generate()))
        std::abort();
    task->setId(1);
    return task;
}

QString localPath(const char *name)
{
    return QDir::home().filePath(QLatin1String(name));
}

void sendRequest(VexoProvider &provider, int kind)
{
    switch (kind) {
    case 0:
        // Removes what an earlier input left, so the size check measures this download alone.
        QFile::remove(localPath("download"));
        provider.DownloadFile(QStringLiteral("/x"), localPath("download"));
        break;
    case 1:
        provider.UploadFile(localPath("upload"), QStringLiteral("/x"));
        break;
    case 2:
        provider.DeleteFile(QStringLiteral("/x"), QStringLiteral("f"), QStringLiteral("pw"), 1, 0);
        break;
    default:
        provider.GetFileInfo(QStringLiteral("/x"));
        break;
    }
}

} // namespace

// The first byte picks the request (download, upload, delete, file information); the rest is
// what the server answers, reply frame and file data. Any answer is read without reading
// outside it, and a download never grows past the key's size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Task *task = nullptr;
    if (!task) {
        FuzzApp::start();
        qInstallMessageHandler(quiet);
        task = makeTask();
        QFile upload(localPath("upload"));
        upload.open(QIODevice::WriteOnly);
        // The file is flushed and closed as the block ends, before a request can read it.
        upload.write(QByteArray(int(FileSize), 'u'));
    }
    if (size == 0)
        return 0;
    QBuffer input;
    input.setData(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    input.open(QIODevice::ReadOnly);
    VexoProvider provider(task, false);
    QMetaObject::invokeMethod(&provider, "handleConnected");
    // A first byte of 6 gives 2, a delete.
    sendRequest(provider, data[0] % 4);
    provider.setInput(&input);
    QMetaObject::invokeMethod(&provider, "readyRead");
    provider.Stop(true);
    // A missing file has size 0 and passes.
    if (QFileInfo(localPath("download")).size() > FileSize)
        std::abort();
    return 0;
}
