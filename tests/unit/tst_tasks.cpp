/*
 * Checks how the task collection is saved to its file and read back, across the format versions,
 * with damaged input and with records that cannot be turned into tasks, and also how tasks are
 * started, restarted and indexed as active. Most tests write a file from StoredTask records, call
 * load(), and compare the tasks and their rows with the records; others save and then decode the
 * bytes. The collection, the task file with its copies, the list widgets and the recorded message
 * boxes are shared, so init() clears what a test could leave behind. A test that loads twice has
 * to call clearTasks() in between, and work put off to the event loop shows only after
 * processEvents() or a polling check.
 */
#include <cstring>
#include <limits>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/abstractprovider.h"
#include "core/fileserverlist.h"
#include "core/sessioninfo.h"
#include "core/streamreader.h"
#include "core/task.h"
#include "core/tasks.h"
#include "core/tools.h"
#include "core/vexoprovider.h"
#include "recordingmessages.h"
#include "sharedstate.h"
#include "simulatedtime.h"
#include "taskfixtures.h"
#include "unusedaddress.h"
#include "widgets/mylistwidget.h"
#include "widgets/mylistwidgetitem.h"

using namespace TaskFixtures;

namespace {

// The key texts of a version-4 file, and their statuses.
QStringList storedKeyTexts(const QByteArray &bytes, QList<qint32> *statuses = nullptr)
{
    // Statuses are appended to the caller's list in the order of the records, so both lists line
    // up only if that list comes in empty.
    QStringList texts;
    for (const StoredTask &record : storedTasks(bytes)) {
        texts << record.hashcode;
        if (statuses)
            statuses->append(record.status);
    }
    return texts;
}

QByteArray readBytes(const QString &path)
{
    // A file that cannot be opened gives an empty array, which lets a test compare a missing copy
    // with QByteArray().
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList fileNames(const QList<Task *> &tasks)
{
    QStringList names;
    for (const Task *task : tasks)
        names << task->hashcode()->fileName();
    return names;
}

// Every byte of the count at offset turned over.
QByteArray flipped(QByteArray bytes, int offset, int count)
{
    // The array is taken by value, so the caller's bytes stay whole. Turning over a small
    // big-endian length gives a huge one: 00 00 00 14 becomes ff ff ff eb, far more than any of
    // these files holds.
    for (int i = offset; i < offset + count; ++i)
        bytes[i] = char(~bytes.at(i));
    return bytes;
}

QList<Task *> load()
{
    // Load() fills the collection, and the result is the collection itself, in its order, not just
    // what this call read.
    Tasks::instance()->Load(owner());
    return Tasks::instance()->tasks();
}

StoredTask stored(const QString &name, int status, bool upload = false)
{
    // Folder and password are made from the name, so a mix-up between two records shows in the
    // comparison. The key text is for a file of 1000 bytes, and the active time is in
    // milliseconds.
    StoredTask r;
    r.hashcode = keyText(name, 1000);
    r.upload = upload;
    r.folder = QStringLiteral("/data/") + name;
    r.status = status;
    r.activeTime = 2500;
    r.password = QStringLiteral("key-") + name;
    r.completedAt = QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9));
    return r;
}

// One read of each kind the task file and the key record use, through the stream and through
// the reader, the values and the status compared after each: every prefix of the input too.
void compareReads(const QByteArray &bytes, int version)
{
    QDataStream stream(bytes);
    stream.setVersion(version);
    StreamReader reader(bytes, version);
    // The reader's value is an argument of same(), so it has been read before the lambda looks at
    // both statuses. QFAIL leaves only the lambda: the remaining reads still run, and the caller
    // has to ask whether the test has failed.
    const auto same = [&](const char *what, bool equal) {
        if (!equal || stream.status() != reader.status() || stream.atEnd() != reader.atEnd())
            QFAIL(qPrintable(QStringLiteral("%1 of %2 bytes differs at %3: status %4 / %5")
                                     .arg(bytes.size())
                                     .arg(QString::fromLatin1(bytes.toHex()))
                                     .arg(QLatin1String(what))
                                     .arg(stream.status())
                                     .arg(reader.status())));
    };
    // QString's operator treats a null and an empty string as equal, but the stream stores them
    // differently, so nullness is compared as well.
    const auto sameText
            = [](const QString &a, const QString &b) { return a == b && a.isNull() == b.isNull(); };
    // The second round reads the next set of fields, or goes on reading after an error or past the
    // end, where values and status must still agree.
    for (int round = 0; round < 2; ++round) {
        QString text;
        stream >> text;
        same("string", sameText(text, reader.string()));
        bool flag = false;
        stream >> flag;
        same("bool", flag == reader.boolean());
        qint32 number = 0;
        stream >> number;
        same("qint32", number == reader.number<qint32>());
        double real = 0;
        stream >> real;
        const double readReal = reader.real();
        // Compared byte by byte, since == would take -0.0 for 0.0 and would find a NaN different
        // from itself.
        same("double", std::memcmp(&real, &readReal, sizeof real) == 0);
        QDate date;
        stream >> date;
        const QDate readDate = reader.date();
        // Two invalid dates count as equal, whatever day number they came from.
        same("date", date.isValid() == readDate.isValid() && (!date.isValid() || date == readDate));
        QByteArray digest;
        stream >> digest;
        same("bytes", digest == reader.bytes());
        char raw[3] = {};
        char readRaw[3] = {};
        // After a short read only the fact that both came up short is compared, as the buffers'
        // contents are then of no use.
        const bool whole = stream.readRawData(raw, 3) == 3;
        same("raw",
             whole == reader.raw(readRaw, 3) && (!whole || std::memcmp(raw, readRaw, 3) == 0));
    }
}

// The ways a task stops moving data.
enum ActivityEnd {
    ProviderStop,
    Completion,
    Failure,
    Stall,
    Removal,
    RemovalWithRows,
    Deletion,
    SaveWithoutRows
};

// After Deletion or RemovalWithRows the pointer is dead, so a caller must not touch the task
// again.
void end(Task *task, ActivityEnd way)
{
    switch (way) {
    case ProviderStop:
        task->manager()->provider()->Stop(false);
        break;
    case Completion:
        // A completed transfer has its whole size counted before the manager is told, as in a real
        // ending.
        task->setTransferred(quint64(task->hashcode()->size()));
        task->manager()->handleFinished(false);
        break;
    case Failure:
        task->manager()->handleError(AbstractProvider::ConnectionError);
        break;
    case Stall:
        // The bare switch that takes a task out of the active index, without any change of status
        // or rows.
        task->setActive(false);
        break;
    case Removal:
        // As a removal that cleans up: the task stays, its rows go.
        Tasks::instance()->removeTask(task, true);
        task->DeleteWholeRow(Task::BothRows, false);
        break;
    case RemovalWithRows:
        task->DeleteWholeRow(Task::BothRows, true);
        // The deletion of the task is deferred, and a plain pass of the event loop inside a test
        // does not carry out such deletions. They are sent here explicitly, so that the task is
        // gone before the index is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        break;
    case Deletion:
        delete task;
        break;
    case SaveWithoutRows:
        // Without rows the task no longer counts as listed, and the save that follows drops it
        // from the collection; suspendedSaving() checks the same rule.
        task->DeleteWholeRow(Task::BothRows, false);
        Tasks::instance()->Save(false);
        break;
    }
}

} // namespace

// Lets ActivityEnd be a data column of activeIndexLosesTask(); it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(ActivityEnd)

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void versions_data();
    void versions();
    void savedFileFollowsTheFormat();
    void restartWithinLimits_data();
    void restartWithinLimits();
    void storedStatuses_data();
    void storedStatuses();
    void failedStaysFailedAcrossSaves();
    void queueOrderFollowsRows();
    void readerMatchesDataStream_data();
    void readerMatchesDataStream();
    void damagedFiles_data();
    void damagedFiles();
    void unreadFileIsKept_data();
    void unreadFileIsKept();
    void unkeptFileIsNotSavedOver();
    void damagedCompletionTimes_data();
    void damagedCompletionTimes();
    void storedCompletionTimes_data();
    void storedCompletionTimes();
    void storedActiveTimes_data();
    void storedActiveTimes();
    void restoredPartShowsWhatTheResumeKeeps_data();
    void restoredPartShowsWhatTheResumeKeeps();
    void restoredFileClaims_data();
    void restoredFileClaims();
    void unparseableRecordSurvivesSave();
    void suspendedSaving();
    void startNext();
    void restartRunning();
    void iconsAfterLoad();
    void failedSaveIsReported();
    void activeIndexLosesTask_data();
    void activeIndexLosesTask();
    void activeIndexHoldsListedTasks();

private:
    // A damaged file's word to the user comes on the next pass of the event loop.
    RecordingMessages m_boxes;
};

void TestTasks::initTestCase()
{
    registerLists();
}

void TestTasks::init()
{
    resetSharedState();
    UnusedAddress::pointAtNoService(Tools::store());
    // The copies go along with the task file itself, because unreadFileIsKept() expects the first
    // free name to be the plain ".damaged" one. A leftover copy would move the names on to "-2".
    QFile::remove(taskFilePath());
    const QFileInfo file(taskFilePath());
    for (const QString &copy :
         file.dir().entryList({file.fileName() + QStringLiteral(".damaged*")}))
        QFile::remove(file.dir().filePath(copy));
    m_boxes.messages.clear();
    // unkeptFileIsNotSavedOver() installs a keeper that holds a reference to one of its local
    // variables. It has to be taken out before another test can load a damaged file and call it.
    Tasks::setFileKeeper({});
}

// The two flags tell which fields a version carries. The password is missing only from version 1,
// and the completion time comes with version 3.
void TestTasks::versions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("hasPassword");
    QTest::addColumn<bool>("hasCompletion");
    QTest::newRow("0: no version byte") << 0 << true << false;
    QTest::newRow("1") << 1 << false << false;
    QTest::newRow("2") << 2 << true << false;
    QTest::newRow("3") << 3 << true << true;
    QTest::newRow("4") << 4 << true << true;
}

void TestTasks::versions()
{
    QFETCH(int, version);
    QFETCH(bool, hasPassword);
    QFETCH(bool, hasCompletion);
    // One record for each place a task can land: a queued and a paused download in the active
    // list, and a finished upload in the list of uploaded files.
    const QList<StoredTask> records = {stored(QStringLiteral("a.bin"), Task::Queued),
                                       stored(QStringLiteral("b.zip"), Task::Done, true),
                                       stored(QStringLiteral("c.txt"), Task::Paused)};
    writeTaskFile(taskFile(version, records));

    const QList<Task *> tasks = load();
    QCOMPARE(tasks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Task *task = tasks.at(i);
        QCOMPARE(task->hashcode()->toString(), records.at(i).hashcode);
        QCOMPARE(task->isUpload(), records.at(i).upload);
        QCOMPARE(task->folder(), records.at(i).folder);
        QCOMPARE(task->activeTime(), 2500.0);
        // A field that the version does not store must come back empty and not as bytes taken from
        // its neighbour. The fields around it still have to match.
        QCOMPARE(task->password(), hasPassword ? records.at(i).password : QString());
        QCOMPARE(task->completedAt(), hasCompletion ? records.at(i).completedAt : QDateTime());
        // Ids are given in the order of the file, starting from 1.
        QCOMPARE(task->id(), i + 1);
        QCOMPARE(task->status(), records.at(i).status);
    }
    QVERIFY(tasks.at(0)->activeRow());
    QCOMPARE(tasks.at(0)->activeRow()->text(Task::StatusColumn), QStringLiteral("Queued"));
    // A finished task gets only a finished row, which is why the download list below counts two
    // rows for three tasks.
    QVERIFY(!tasks.at(1)->activeRow());
    QCOMPARE(tasks.at(1)->finishedRow()->treeWidget(), lists().at(Tasks::UploadedList));
    QCOMPARE(tasks.at(2)->activeRow()->text(Task::StatusColumn), QStringLiteral("Paused"));
    QCOMPARE(lists().at(Tasks::DownloadList)->topLevelItemCount(), 2);
}

void TestTasks::savedFileFollowsTheFormat()
{
    // The folder is not set here: addTask() puts its tasks into the temporary directory, which is
    // what the decoded record is compared with.
    Task *task = addTask(QStringLiteral("up.dat"), 77, true, Task::Paused);
    task->setPassword(QStringLiteral("del"));
    task->setActiveTime(1234.5);
    task->setCompletedAt(QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5)));
    Tasks::instance()->Save(false);

    const QByteArray bytes = readTaskFile();
    QCOMPARE(quint8(bytes.at(0)), quint8(4));
    // The key text follows as a 32-bit byte length and UTF-16 big-endian code units.
    const QString text = task->hashcode()->toString();
    // The length counts bytes, two for each UTF-16 unit. A text of 30 characters would give 60,
    // which is written as the hex digits 0000003c.
    const quint32 length = quint32(text.size() * 2);
    QCOMPARE(bytes.mid(1, 4),
             QByteArray::fromHex(QByteArray::number(length, 16).rightJustified(8, '0')));
    // The key text opens with "<", stored as 00 3c. The size is passed explicitly because the
    // literal begins with a zero byte, at which a plain C string would end.
    QCOMPARE(bytes.mid(5, 2), QByteArray("\0<", 2));

    QDataStream in(bytes);
    // The stream version decides how strings and dates are laid out, so the file has to be decoded
    // with this one.
    in.setVersion(QDataStream::Qt_5_0);
    quint8 version;
    QString hashcode, folder, password;
    bool upload;
    qint32 status;
    double activeTime;
    QDateTime completedAt;
    in >> version >> hashcode >> upload >> folder >> status >> activeTime >> password
            >> completedAt;
    QCOMPARE(in.status(), QDataStream::Ok);
    // Nothing may follow the last field of the only record. Any extra byte would be taken for the
    // start of another record at the next load.
    QVERIFY(in.atEnd());
    QCOMPARE(hashcode, text);
    QVERIFY(upload);
    QCOMPARE(folder, QDir::tempPath());
    QCOMPARE(status, qint32(Task::Paused));
    QCOMPARE(activeTime, 1234.5);
    QCOMPARE(password, QStringLiteral("del"));
    QCOMPARE(completedAt, task->completedAt());
}

// Each count is greater than the number of tasks allowed to start, so every row also has tasks
// that must stay behind.
void TestTasks::restartWithinLimits_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("starting");
    QTest::newRow("downloads without premium") << false << 0 << 3 << 1;
    QTest::newRow("downloads with premium") << false << int(AccountFlag::Premium) << 4 << 3;
    QTest::newRow("uploads") << true << 0 << 7 << 5;
}

void TestTasks::restartWithinLimits()
{
    QFETCH(bool, upload);
    QFETCH(int, flags);
    QFETCH(int, count);
    QFETCH(int, starting);
    // Set before the load, because the account's flags decide how many downloads start again: one
    // of three without premium, three of four with it.
    sessionRecord.accountFlags = flags;
    QList<StoredTask> records;
    for (int i = 0; i < count; ++i)
        records << stored(
                QStringLiteral("r%1").arg(i), i % 2 ? Task::Awaiting : Task::Running, upload);
    writeTaskFile(taskFile(4, records));

    const QList<Task *> tasks = load();
    QCOMPARE(tasks.size(), count);
    for (int i = 0; i < count; ++i) {
        // The limit is used up in the order of the file. With 3 of 4 allowed, tasks 0 to 2 are
        // starting and task 3 is paused.
        QCOMPARE(tasks.at(i)->status(), int(i < starting ? Task::Starting : Task::Paused));
        if (i >= starting)
            QCOMPARE(tasks.at(i)->activeRow()->text(Task::StatusColumn), QStringLiteral("Paused"));
    }
    // A load leaves the task in Starting; it reaches Running only as events are processed.
    QTRY_COMPARE_WITH_TIMEOUT(tasks.first()->status(), int(Task::Running), 5000);
}

void TestTasks::storedStatuses_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("restored");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("queued") << int(Task::Queued) << int(Task::Queued) << "Queued";
    QTest::newRow("done") << int(Task::Done) << int(Task::Done) << "";
    QTest::newRow("error becomes failed") << int(Task::Error) << int(Task::Failed) << "";
    QTest::newRow("failed stays failed") << int(Task::Failed) << int(Task::Failed) << "";
    QTest::newRow("starting restarts") << int(Task::Starting) << int(Task::Starting) << "";
    // A status that no task should be restored with falls back to Queued, but the row's text stays
    // empty, unlike that of a record stored as queued.
    QTest::newRow("removed is left queued") << int(Task::Removed) << int(Task::Queued) << "";
    QTest::newRow("unknown is left queued") << 99 << int(Task::Queued) << "";
}

void TestTasks::storedStatuses()
{
    QFETCH(int, stored);
    QFETCH(int, restored);
    QFETCH(QString, statusText);
    // The fetched column named stored hides the helper function of the same name, so the helper is
    // called with the global scope in front.
    writeTaskFile(taskFile(4, {::stored(QStringLiteral("s.bin"), stored)}));
    const QList<Task *> tasks = load();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->status(), restored);
    const QTreeWidgetItem *row = tasks.first()->activeRow();
    // A finished task has no active row; it gives an empty text, which matches the empty text in
    // the table.
    QCOMPARE(row ? row->text(Task::StatusColumn) : QString(), statusText);
}

void TestTasks::failedStaysFailedAcrossSaves()
{
    writeTaskFile(taskFile(4, {stored(QStringLiteral("f.bin"), Task::Error)}));
    QCOMPARE(load().first()->status(), int(Task::Failed));
    Tasks::instance()->Save(false);
    clearTasks();
    QCOMPARE(load().first()->status(), int(Task::Failed));
    // Work put off by the load runs here. The failed task must not be started by it.
    QCoreApplication::processEvents();
    QCOMPARE(Tasks::instance()->tasks().first()->status(), int(Task::Failed));
}

void TestTasks::queueOrderFollowsRows()
{
    Task *a = addTask(QStringLiteral("A"), 10, false, Task::Queued);
    Task *r = addTask(QStringLiteral("R"), 10, false, Task::Running);
    Task *b = addTask(QStringLiteral("B"), 10, false, Task::Queued);
    Task *c = addTask(QStringLiteral("C"), 10, false, Task::Queued);
    MyListWidget *list = lists().at(Tasks::DownloadList);
    // The user drags C to the top of the queue: rows C, A, R, B.
    list->setSortingEnabled(false);
    // Sorting is off, or the list would move the inserted row back to its sorted place.
    list->insertTopLevelItem(0, list->takeTopLevelItem(list->indexOfTopLevelItem(c->activeRow())));
    Tasks::instance()->Save(false);

    const QStringList texts = storedKeyTexts(readTaskFile());
    // Only the queued tasks change places among themselves. The collection was A, R, B, C with the
    // queued ones in places 0, 2 and 3; these are filled in row order with C, A and B, while the
    // running R keeps place 1.
    const QStringList expected = {c->hashcode()->toString(),
                                  r->hashcode()->toString(),
                                  a->hashcode()->toString(),
                                  b->hashcode()->toString()};
    QCOMPARE(texts, expected);
    clearTasks();
    const QList<Task *> loaded = load();
    QCOMPARE(loaded.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(loaded.at(i)->hashcode()->toString(), expected.at(i));
}

void TestTasks::readerMatchesDataStream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("version");
    QByteArray whole;
    {
        QDataStream out(&whole, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_0);
        // Two sets of fields in the order compareReads() reads them. The second holds the unusual
        // values: a null string, a negative zero, an invalid date and empty bytes. The single last
        // byte is too short for the raw read of three.
        out << QStringLiteral("k\u00e9y") << true << qint32(-7) << 2.5 << QDate(2023, 5, 6)
            << QByteArray("dig") << qint8(1) << qint8(2) << qint8(3) << QString() << false
            << qint32(0) << -0.0 << QDate() << QByteArray() << qint8(9);
    }
    QTest::newRow("every cut of fields") << whole << int(QDataStream::Qt_5_0);
    // The same bytes read with an older layout, where dates are shorter, so the later fields no
    // longer fall where they were written. Both readers have to misread them alike.
    QTest::newRow("every cut, old format") << whole << int(QDataStream::Qt_4_5);
    // A length of zero is an empty string, which is not the null string that the rows below begin
    // with.
    QTest::newRow("empty string, empty bytes") << QByteArray::fromHex("00000000"
                                                                      "02"
                                                                      "00000001"
                                                                      "0000000000000000"
                                                                      "0000000000000000"
                                                                      "00000000")
                                               << int(QDataStream::Qt_5_0);
    // Three bytes cannot hold whole UTF-16 units, so the string cannot be read.
    QTest::newRow("odd string length")
            << QByteArray::fromHex("0000000341424344ff") << int(QDataStream::Qt_5_0);
    // The lengths claim about two gigabytes from an input of a few bytes. The reader has to fail
    // just as the stream does, with nothing behind the claim.
    QTest::newRow("impossible lengths")
            << QByteArray::fromHex("7ffffff0000000007ffffff0") << int(QDataStream::Qt_5_0);
    // Each line holds one field. The days are the largest and the smallest 64-bit numbers, one for
    // each round.
    QTest::newRow("days no date holds") << QByteArray::fromHex("ffffffff"
                                                               "00"
                                                               "00000000"
                                                               "0000000000000000"
                                                               "7fffffffffffffff"
                                                               "ffffffff"
                                                               "414243"
                                                               "ffffffff"
                                                               "00"
                                                               "00000000"
                                                               "0000000000000000"
                                                               "8000000000000000")
                                        << int(QDataStream::Qt_5_0);
    QTest::newRow("day zero, old format") << QByteArray::fromHex("ffffffff"
                                                                 "00"
                                                                 "00000000"
                                                                 "0000000000000000"
                                                                 "00000000"
                                                                 "ffffffff"
                                                                 "414243"
                                                                 "ffffffff"
                                                                 "00"
                                                                 "00000000"
                                                                 "0000000000000000"
                                                                 "ffffffff")
                                          << int(QDataStream::Qt_4_5);
}

void TestTasks::readerMatchesDataStream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, version);
    // Each prefix is a file cut off at another byte, including the empty one and the whole, so
    // every field is also met with only some of its bytes.
    for (int size = 0; size <= bytes.size(); ++size) {
        compareReads(bytes.left(size), version);
        // A failure inside the helper does not leave this loop. Without the check each longer
        // prefix would be compared after the first mismatch.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTasks::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("tasks");
    QByteArray half;
    {
        QDataStream out(&half, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_0);
        // The record ends before its status. The key text, direction and folder are complete,
        // which is enough for a task.
        out << keyText(QStringLiteral("half.bin"), 5) << true << QStringLiteral("/half");
    }
    // The length asks for 255 bytes and two follow, so there is no key text and no task.
    QTest::newRow("truncated inside a key text") << QByteArray::fromHex("000000ff003c") << 2;
    QTest::newRow("truncated record keeps its fields") << half << 3;
    QTest::newRow("impossible string length") << QByteArray::fromHex("7ffffff0") << 2;
    QTest::newRow("odd string length") << QByteArray::fromHex("00000003414243") << 2;
    QTest::newRow("one stray byte") << QByteArray(1, '\x01') << 2;
}

void TestTasks::damagedFiles()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, tasks);
    // The damage comes after two good records, which must load whatever follows them.
    writeTaskFile(taskFile(4,
                           {stored(QStringLiteral("x"), Task::Queued),
                            stored(QStringLiteral("y"), Task::Paused)})
                  + tail);
    // This also demands the warning: the test fails if the expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged record"));
    const QList<Task *> loaded = load();
    QCOMPARE(loaded.size(), tasks);
    // Kept records are those that were read whole but could not become tasks. A damaged one is not
    // among them and is not written back by a save.
    QCOMPARE(Tasks::instance()->keptRecordCount(), 0);
    if (tasks == 3) {
        QVERIFY(loaded.last()->isUpload());
        QCOMPARE(loaded.last()->folder(), QStringLiteral("/half"));
        // The status was never read, so the task is left queued.
        QCOMPARE(loaded.last()->status(), int(Task::Queued));
    }
}

void TestTasks::unreadFileIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<bool>("kept");
    const QList<StoredTask> records = {stored(QStringLiteral("one.bin"), Task::Queued),
                                       stored(QStringLiteral("two.bin"), Task::Paused),
                                       stored(QStringLiteral("three.bin"), Task::Done)};
    const QByteArray whole = taskFile(4, records);
    // The size of a file with only the first record is also the offset at which the second record
    // begins, as both files start with the same version byte and record.
    const int second = taskFile(4, records.mid(0, 1)).size();
    // The status follows the key text, the direction and the folder.
    const int status = second + 4 + 2 * records.at(1).hashcode.size() + 1 + 4
            + 2 * records.at(1).folder.size();
    const QStringList all{"one.bin", "two.bin", "three.bin"};
    QTest::newRow("whole") << whole << all << false;
    // The middle falls inside the second record, so only the first one can be read.
    QTest::newRow("cut in half") << whole.left(whole.size() / 2) << QStringList{"one.bin"} << true;
    QTest::newRow("flipped length of the first key text")
            << flipped(whole, 1, 4) << QStringList() << true;
    // The offset skips the key text's four length bytes, two bytes for each character and the
    // direction byte, and so lands on the folder's length. With that unreadable, neither this
    // record nor the one after it can be loaded.
    QTest::newRow("flipped length of the second folder")
            << flipped(whole, second + 4 + 2 * records.at(1).hashcode.size() + 1, 4)
            << QStringList{"one.bin"} << true;
    // The status has a fixed size, so the reading keeps its place and all three tasks load. The
    // file still counts as damaged, since the true status is lost.
    QTest::newRow("flipped status") << flipped(whole, status, 4) << all << true;
    // The records behind an unknown version byte are still read, but the file is kept as it was
    // because the next save changes that byte.
    QTest::newRow("garbage version") << QByteArray(whole).replace(0, 1, "\xc3") << all << true;
}

// A task file that cannot be read whole is copied beside it before anything saves, and the user
// is told where; what could be read loads as it would.
void TestTasks::unreadFileIsKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, readable);
    QFETCH(bool, kept);
    const QString first = taskFilePath() + QStringLiteral(".damaged");
    const QString second = first + QStringLiteral("-2");
    // What earlier loads had to say.
    QCoreApplication::processEvents();
    // Notices come on a later pass of the event loop. Those of earlier tests are let in first and
    // then thrown away, so that the exact comparison below sees only this load's.
    m_boxes.messages.clear();
    writeTaskFile(bytes);

    QCOMPARE(fileNames(load()), readable);
    // The copy has to exist as soon as the load returns, before a save can replace the file.
    QCOMPARE(QFile::exists(first), kept);
    QCOMPARE(readBytes(first), kept ? bytes : QByteArray());
    Tasks::instance()->Save(false);
    Tasks::instance()->Save(true);
    QCoreApplication::processEvents();
    // Neither kind of save may touch the copy. The task file itself now holds only the records
    // that could be read.
    QCOMPARE(readBytes(first), kept ? bytes : QByteArray());
    QCOMPARE(storedKeyTexts(readTaskFile()).size(), readable.size());
    if (!kept) {
        QCOMPARE(m_boxes.messages, QList<RecordingMessages::Message>());
        return;
    }
    const RecordingMessages::Message told{
            RecordingMessages::Box,
            Messages::Warning,
            QStringLiteral("Task list"),
            QStringLiteral("Part of the task list could not be read. A copy of the task file as "
                           "it was is kept in %1.")
                    .arg(QDir::toNativeSeparators(first))};
    QCOMPARE(m_boxes.messages, QList<RecordingMessages::Message>{told});

    // The same damage again: a copy of its own, the first one as it was.
    clearTasks();
    writeTaskFile(bytes);
    load();
    QCoreApplication::processEvents();
    // The second load must not write over the first copy, even though the bytes are the same, and
    // its message has to name the new file.
    QCOMPARE(readBytes(first), bytes);
    QCOMPARE(readBytes(second), bytes);
    QCOMPARE(m_boxes.messages.size(), 2);
    QVERIFY(m_boxes.messages.last().text.contains(QDir::toNativeSeparators(second)));
}

// A damaged task file that can be neither copied nor moved aside stays as it was: no save
// replaces it while it is there, and the user is told once why the list is not saved.
void TestTasks::unkeptFileIsNotSavedOver()
{
    const QByteArray whole = taskFile(4,
                                      {stored(QStringLiteral("one.bin"), Task::Queued),
                                       stored(QStringLiteral("two.bin"), Task::Paused)});
    const QByteArray bytes = whole.left(whole.size() / 2);
    QCoreApplication::processEvents();
    m_boxes.messages.clear();
    writeTaskFile(bytes);
    QStringList tried;
    // Stands in for the copying and reports failure each time, while noting the name it was asked
    // to write. The list shows that a single attempt was made for this load.
    Tasks::setFileKeeper([&tried](const QString &, const QString &kept) {
        tried << kept;
        return false;
    });

    QCOMPARE(fileNames(load()), QStringList{"one.bin"});
    QCOMPARE(tried, QStringList{taskFilePath() + QStringLiteral(".damaged")});
    addTask(QStringLiteral("new.bin"), 1, false, Task::Queued);
    Tasks::instance()->Save(false);
    Tasks::instance()->Save(true);
    QCoreApplication::processEvents();

    // Neither the added task nor the two saves may replace the file, for it is the only place that
    // still holds the unread part.
    QCOMPARE(readTaskFile(), bytes);
    const RecordingMessages::Message told{
            RecordingMessages::Box,
            Messages::Warning,
            QStringLiteral("Task list"),
            QStringLiteral("Part of the task list could not be read, and its file %1 could not "
                           "be copied. The task list will not be saved while that file is there.")
                    .arg(QDir::toNativeSeparators(taskFilePath()))};
    // One message for the load and all the refused saves together, not one for each save.
    QCOMPARE(m_boxes.messages, QList<RecordingMessages::Message>{told});

    // Once the user has taken the file away, the list is saved again.
    QVERIFY(QFile::remove(taskFilePath()));
    Tasks::instance()->Save(false);
    // The task that had been read and the one added since. Both were held in memory while saving
    // was refused, so nothing of the list is lost once the way is free.
    QCOMPARE(storedKeyTexts(readTaskFile()).size(), 2);
    QCOMPARE(m_boxes.messages.size(), 1);
}

void TestTasks::damagedCompletionTimes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("tasks");
    const qint64 day = QDate(2023, 5, 6).toJulianDay();
    const qint64 farDay = std::numeric_limits<qint64>::max();
    const QByteArray good = taskFile(4, {stored(QStringLiteral("good"), Task::Queued)});
    const QString key = keyText(QStringLiteral("bad"), 10);
    // A whole file given as bytes, with no good record before the bad one, so nothing loads.
    QTest::newRow("reported file")
            << QByteArray::fromHex("04ffffffff00ffffffff000000000000000000000000ffffffff7fffffff"
                                   "ffffffff00000000ff")
            << 0;
    // Each spec comes once with a day out of range and once with an ordinary day, so the spec
    // alone must be enough to make the record damaged.
    for (const qint8 spec : {qint8(127), qint8(-1), qint8(-85)}) {
        QTest::newRow(qPrintable(QStringLiteral("far date, spec %1").arg(spec)))
                << good + recordWithCompletion(key, farDay, 0, spec) << 1;
        QTest::newRow(qPrintable(QStringLiteral("spec %1").arg(spec)))
                << good + recordWithCompletion(key, day, 0, spec) << 1;
    }
    QTest::newRow("far date, local") << good + recordWithCompletion(key, farDay, 0, 0) << 1;
    // The first day past the accepted range; storedCompletionTimes() has the day before it as the
    // last good one.
    QTest::newRow("year 10000") << good
                    + recordWithCompletion(key, QDate(10000, 1, 1).toJulianDay(), 0, 0)
                                << 1;
    // A day has 24 * 60 * 60 * 1000 = 86400000 ms, counted from 0, so this value is one more than
    // the last moment of the day.
    QTest::newRow("past midnight") << good + recordWithCompletion(key, day, 86400000, 0) << 1;
    // All bits set mark a time that is not there. A date alone is no completion time.
    QTest::newRow("date without time") << good + recordWithCompletion(key, day, ~0u, 0) << 1;
}

// A completion time that no date-time can have makes its record damaged: loading stops there
// and leaves the file as it is.
void TestTasks::damagedCompletionTimes()
{
    QFETCH(QByteArray, file);
    QFETCH(int, tasks);
    writeTaskFile(file);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("damaged record"));
    QCOMPARE(load().size(), tasks);
    QCOMPARE(Tasks::instance()->keptRecordCount(), 0);
    // Loading may copy a damaged file but must not rewrite it; only a later save does that.
    QCOMPARE(readTaskFile(), file);
}

void TestTasks::storedCompletionTimes_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QDateTime>("completedAt");
    const QDate date(2023, 5, 6);
    const QTime time(7, 8, 9);
    // These are the two versions that store a completion time. Besides an ordinary one they are
    // given none at all and the first and last days accepted, the limits that
    // damagedCompletionTimes_data() steps over.
    for (const int version : {3, 4}) {
        QTest::addRow("%d: none", version) << version << QDateTime();
        QTest::addRow("%d: local", version) << version << QDateTime(date, time);
        QTest::addRow("%d: UTC", version) << version << QDateTime(date, time, Qt::UTC);
        QTest::addRow("%d: first day", version) << version << QDateTime(QDate(1, 1, 1), time);
        QTest::addRow("%d: last day", version) << version << QDateTime(QDate(9999, 12, 31), time);
    }
}

void TestTasks::storedCompletionTimes()
{
    QFETCH(int, version);
    QFETCH(QDateTime, completedAt);
    StoredTask record = stored(QStringLiteral("done.bin"), Task::Done);
    record.completedAt = completedAt;
    writeTaskFile(taskFile(version, {record}));
    const QList<Task *> loaded = load();
    QCOMPARE(loaded.size(), 1);
    // QDateTime compares the moment, so a UTC time has to come back as the same instant and not as
    // the same clock reading in local time.
    QCOMPARE(loaded.first()->completedAt(), completedAt);
}

void TestTasks::storedActiveTimes_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<QString>("speed");
    const double inf = std::numeric_limits<double>::infinity();
    // The record's file has 1000 bytes, which in 2 seconds makes 500 bytes a second.
    QTest::newRow("two seconds") << 2000.0 << 2000.0 << Tools::formatSize(500) + "/s";
    QTest::newRow("none") << 0.0 << 0.0 << "---";
    // A time that cannot be true becomes 0, and with 0 there is no average to show. This keeps NaN
    // and infinity out of the later sums and divisions.
    QTest::newRow("negative") << -5.0 << 0.0 << "---";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << "---";
    QTest::newRow("infinite") << inf << 0.0 << "---";
    QTest::newRow("minus infinite") << -inf << 0.0 << "---";
    QTest::newRow("beyond any lifetime") << 1e300 << 0.0 << "---";
    // The value is valid and is kept, but 1000 bytes in so short a time would give a speed of
    // about 1e306 bytes a second, so none is shown.
    QTest::newRow("tiny") << 1e-300 << 1e-300 << "---";
}

// A done task shows its average speed from the stored active time, whatever the file holds.
void TestTasks::storedActiveTimes()
{
    QFETCH(double, stored);
    QFETCH(double, loaded);
    QFETCH(QString, speed);
    // The local value named stored hides the helper here as well, hence the global scope.
    StoredTask record = ::stored(QStringLiteral("done.bin"), Task::Done);
    record.activeTime = stored;
    writeTaskFile(taskFile(4, {record}));
    const QList<Task *> tasks = load();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->activeTime(), loaded);
    QCOMPARE(tasks.first()->finishedRow()->text(Task::SpeedColumn), speed);
}

void TestTasks::restoredPartShowsWhatTheResumeKeeps_data()
{
    QTest::addColumn<qint64>("held");
    QTest::addColumn<double>("activeTime");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<qint64>("shown");

    // A resume keeps whole runs of this many bytes. A part of 2 * 16384 + 100 = 32868 bytes
    // therefore shows 32768, and one of 100 bytes shows 0.
    constexpr qint64 Run = 16384;
    QTest::newRow("no part") << qint64(-1) << 2500.0 << false << qint64(0);
    QTest::newRow("two whole runs and some") << 2 * Run + 100 << 2500.0 << false << 2 * Run;
    QTest::newRow("under one run") << qint64(100) << 2500.0 << false << qint64(0);
    // 100000 is not a multiple of the run, yet a part as long as the file counts in full. A longer
    // one is cut down to the file's size in the next row.
    QTest::newRow("as long as the file") << qint64(100000) << 2500.0 << false << qint64(100000);
    QTest::newRow("complete") << 100000 + Run << 2500.0 << false << qint64(100000);
    // Its resume stops at a file it did not write.
    QTest::newRow("a file it never wrote") << 2 * Run << 0.0 << false << qint64(0);
    QTest::newRow("upload") << 2 * Run << 2500.0 << true << qint64(0);
}

// A paused download of 100000 bytes with a part on disk, restored.
void TestTasks::restoredPartShowsWhatTheResumeKeeps()
{
    QFETCH(qint64, held);
    QFETCH(double, activeTime);
    QFETCH(bool, upload);
    QFETCH(qint64, shown);
    QTemporaryDir folder;
    // A negative size means that no file is made, which is not the same case as an empty part.
    if (held >= 0) {
        QFile part(folder.filePath(QStringLiteral("part.bin")));
        QVERIFY(part.open(QIODevice::WriteOnly) && part.resize(held));
    }
    StoredTask record = stored(QStringLiteral("part.bin"), Task::Paused, upload);
    // The helper's key text is for 1000 bytes; the part has to be measured against a file of
    // 100000.
    record.hashcode = keyText(QStringLiteral("part.bin"), 100000);
    // The folder ends in a slash here and has none in restoredFileClaims(), so the path to the
    // part has to be built correctly from either form.
    record.folder = folder.path() + QLatin1Char('/');
    record.activeTime = activeTime;
    writeTaskFile(taskFile(4, {record}));

    const QList<Task *> tasks = load();

    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->transferred(), quint64(shown));
    QCOMPARE(tasks.first()->activeRow()->text(Task::TransferredColumn), Tools::formatSize(shown));
}

void TestTasks::restoredFileClaims_data()
{
    QTest::addColumn<double>("firstTime");
    QTest::addColumn<double>("secondTime");
    QTest::addColumn<bool>("firstOwns");
    QTest::addColumn<bool>("secondOwns");
    QTest::newRow("the first wrote it") << 2500.0 << 0.0 << true << false;
    QTest::newRow("the second wrote it") << 0.0 << 2500.0 << false << true;
    // Which of the two wrote it last is not in the file.
    QTest::newRow("both spent time") << 2500.0 << 2500.0 << false << false;
    QTest::newRow("neither did") << 0.0 << 0.0 << false << false;
}

// Two paused downloads of one name into one folder with a part there: only the one that spent
// time on it takes it as its own, and shows what its resume keeps.
void TestTasks::restoredFileClaims()
{
    QFETCH(double, firstTime);
    QFETCH(double, secondTime);
    QFETCH(bool, firstOwns);
    QFETCH(bool, secondOwns);
    constexpr qint64 Run = 16384;
    QTemporaryDir folder;
    QFile part(folder.filePath(QStringLiteral("part.bin")));
    QVERIFY(part.open(QIODevice::WriteOnly) && part.resize(2 * Run));
    QList<StoredTask> records;
    // The two records have the same key text and the same folder and differ only in active time,
    // which leaves that as the only sign of which task wrote the part.
    for (const double time : {firstTime, secondTime}) {
        StoredTask record = stored(QStringLiteral("part.bin"), Task::Paused);
        record.hashcode = keyText(QStringLiteral("part.bin"), 100000);
        record.folder = folder.path();
        record.activeTime = time;
        records << record;
    }
    writeTaskFile(taskFile(4, records));

    const QList<Task *> tasks = load();

    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0)->ownsLocalFile(), firstOwns);
    QCOMPARE(tasks.at(1)->ownsLocalFile(), secondOwns);
    // The owner shows both whole runs, 32768 bytes. A task that does not own the part shows
    // nothing, even though the file on disk is just as long.
    QCOMPARE(tasks.at(0)->transferred(), quint64(firstOwns ? 2 * Run : 0));
    QCOMPARE(tasks.at(1)->transferred(), quint64(secondOwns ? 2 * Run : 0));
}

void TestTasks::unparseableRecordSurvivesSave()
{
    const StoredTask orphan = stored(QStringLiteral("orphan.bin"), Task::Paused);
    const StoredTask other = stored(QStringLiteral("other.bin"), Task::Queued);
    // A version 3 file is used, so the records kept from it also have to survive being written in
    // the current format.
    writeTaskFile(taskFile(3, {orphan, other}));
    // A login whose reply lists no servers leaves no server for any key text.
    FileServerList::instance()->load(QByteArray());
    QCOMPARE(load().size(), 0);
    // Both records are well formed, but their key texts cannot be resolved now. They are held
    // aside instead of becoming tasks.
    QCOMPARE(Tasks::instance()->keptRecordCount(), 2);
    // Adding a task saves the list, and that save has to write the kept records along with the new
    // one.
    addTask(QStringLiteral("new.bin"), 1, false, Task::Queued);

    // Brings the file servers back, so the key texts can be resolved, and starts from an empty
    // collection.
    resetSharedState();
    const QList<Task *> loaded = load();
    QCOMPARE(loaded.size(), 3);
    // The new task was written first and the kept records after it in their old order, so they are
    // found at places 1 and 2.
    QCOMPARE(loaded.at(1)->hashcode()->toString(), orphan.hashcode);
    QCOMPARE(loaded.at(1)->status(), int(Task::Paused));
    QCOMPARE(loaded.at(1)->password(), orphan.password);
    QCOMPARE(loaded.at(1)->completedAt(), orphan.completedAt);
    QCOMPARE(loaded.at(2)->folder(), other.folder);
}

void TestTasks::suspendedSaving()
{
    Task *task = addTask(QStringLiteral("s"), 1, false, Task::Queued);
    const QByteArray before = readTaskFile();
    task->setStatus(Task::Paused);
    Tasks::instance()->setSaveSuspended(true);
    // While saving is suspended this call leaves the file alone. The same call with true, below,
    // writes even so, and the file then holds the changed status.
    Tasks::instance()->Save(false);
    QCOMPARE(readTaskFile(), before);
    Tasks::instance()->Save(true);
    Tasks::instance()->setSaveSuspended(false);
    QList<qint32> statuses;
    storedKeyTexts(readTaskFile(), &statuses);
    QCOMPARE(statuses, QList<qint32>{Task::Paused});

    // A task without a row is dropped by the save that registers it.
    auto *rowless = new Task(owner());
    rowless->hashcode()->parse(keyText(QStringLiteral("rowless"), 1));
    Tasks::instance()->addTask(rowless);
    QCOMPARE(Tasks::instance()->tasks().size(), 1);
    // Dropping the task from the collection does not delete it, so the test still owns it and has
    // to free it.
    delete rowless;
}

void TestTasks::startNext()
{
    Task *running = addTask(QStringLiteral("run"), 1, false, Task::Running);
    Task *paused = addTask(QStringLiteral("p"), 1, false, Task::Paused);
    Task *queued = addTask(QStringLiteral("q"), 1, false, Task::Queued);
    Task *later = addTask(QStringLiteral("q2"), 1, false, Task::Queued);
    // With the file gone, its return proves that the next call saved the list even though it
    // started nothing.
    QFile::remove(taskFilePath());
    Tasks::instance()->StartNext(true, false);
    QVERIFY(QFile::exists(taskFilePath()));
    QCOMPARE(queued->status(), int(Task::Queued));

    Tasks::instance()->StartNext(false, false);
    // One call starts one task, the first queued one. It passes over the paused task, which stands
    // earlier in the collection.
    QCOMPARE(queued->status(), int(Task::Starting));
    QCOMPARE(later->status(), int(Task::Queued));
    // The task in Starting is counted together with the running one, so it already takes up a
    // slot.
    QCOMPARE(Tasks::instance()->countRunning(true), 2);
    QCOMPARE(Tasks::instance()->countRunning(true, 9), 0);
    QCOMPARE(Tasks::instance()->countRunning(false), 0);
    Tasks::instance()->StartNext(false, true);
    // With true as the second argument paused tasks may start too, and the paused one comes before
    // the second queued task.
    QCOMPARE(paused->status(), int(Task::Starting));
    QTRY_COMPARE_WITH_TIMEOUT(queued->status(), int(Task::Running), 5000);
    QCOMPARE(running->status(), int(Task::Running));
}

// After an account change every running transfer makes a new attempt; the others stay.
void TestTasks::restartRunning()
{
    SimulatedTime time;
    sessionRecord.accountFlags = AccountFlag::Premium;
    const QList<Task *> running = {addTask(QStringLiteral("up"), 1, true, Task::Running),
                                   addTask(QStringLiteral("down"), 1, false, Task::Running)};
    Task *paused = addTask(QStringLiteral("p"), 1, false, Task::Paused);
    // The new attempt fails at once, with no file server known.
    FileServerList::instance()->load(QByteArray());

    Tasks::instance()->restartRunning();

    for (Task *task : running) {
        // Error is a sign of the new attempt: both tasks were Running, and they could fail only by
        // connecting again.
        QCOMPARE(task->status(), int(Task::Error));
        QVERIFY(task->activeRow()->text(Task::StatusColumn).startsWith("Connection error"));
    }
    QCOMPARE(paused->status(), int(Task::Paused));
}

// The pass after a load: a download's icon comes from its file under the name it is written
// as, and the lists sort again.
void TestTasks::iconsAfterLoad()
{
    const QString suffix = QStringLiteral("kavroxyz");
    // The test needs a file type without an icon of its own. If the type has one, the file itself
    // is never looked at and there is nothing to check.
    if (!Tools::fileIcon(suffix, true).isNull())
        QSKIP("The icon theme knows the test's file type: no file is looked at.");
    QTemporaryDir dir;
    // A folder under the written name: its icon tells a look at the file from the fallback.
    const QString written = dir.filePath(QStringLiteral("what .") + suffix);
    QVERIFY(QDir().mkpath(written));
    const QImage fileIcon = QFileIconProvider().icon(QFileInfo(written)).pixmap(16).toImage();
    // Makes sure that the two icons can be told apart on this platform; were they the same, the
    // check at the end would pass without proving anything.
    QVERIFY(fileIcon != Tools::fileIcon(suffix, false).pixmap(16).toImage());
    // The stored name has a question mark where the written one has a space, so the right icon is
    // found only by way of the written name.
    StoredTask record = stored(QStringLiteral("what?.") + suffix, Task::Paused);
    record.folder = dir.path();
    writeTaskFile(taskFile(4, {record}));

    const QList<Task *> tasks = load();
    // Sorting is off when the load returns and comes back on in the event loop pass that also sets
    // the icons.
    for (const MyListWidget *list : lists())
        QVERIFY(!list->isSortingEnabled());
    QCoreApplication::processEvents();

    QCOMPARE(tasks.first()->activeRow()->icon(Task::NameColumn).pixmap(16).toImage(), fileIcon);
    for (const MyListWidget *list : lists())
        QVERIFY(list->isSortingEnabled());
}

void TestTasks::failedSaveIsReported()
{
    Task *task = addTask(QStringLiteral("keep"), 1, false, Task::Queued);
    // The target name taken by a folder: neither the new file nor a direct write can land.
    QFile::remove(taskFilePath());
    // A folder cannot be opened or replaced as a file, which makes the save fail on any platform
    // without changing permissions.
    QVERIFY(QDir().mkpath(taskFilePath()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot save the task file"));
    // Changes the list, so that there is something new to save.
    task->setStatus(Task::Paused);
    Tasks::instance()->Save(false);
    // The folder has to go here, because the QFile::remove() in init() does not remove folders.
    // That rmdir() succeeds also shows that nothing was written into it.
    QVERIFY(QDir().rmdir(taskFilePath()));
}

void TestTasks::activeIndexLosesTask_data()
{
    QTest::addColumn<ActivityEnd>("way");
    QTest::newRow("provider stops") << ProviderStop;
    QTest::newRow("transfer completes") << Completion;
    QTest::newRow("transfer fails") << Failure;
    QTest::newRow("stall") << Stall;
    QTest::newRow("removed from the collection") << Removal;
    QTest::newRow("rows deleted with the task") << RemovalWithRows;
    QTest::newRow("task deleted") << Deletion;
    QTest::newRow("saved without rows") << SaveWithoutRows;
}

void TestTasks::activeIndexLosesTask()
{
    QFETCH(ActivityEnd, way);
    SimulatedTime time;
    // This upload stays active throughout. It shows that ending one task takes only that task out
    // of the index, while the queued one, never made active, must not appear at all.
    Task *upload = addTask(QStringLiteral("up"), 1000, true, Task::Running);
    Task *task = addTask(QStringLiteral("down"), 1000, false, Task::Running);
    addTask(QStringLiteral("idle"), 1000, false, Task::Queued);
    upload->setActive(true);
    task->setActive(true);
    QCOMPARE(Tasks::instance()->activeTasks(), (QList<Task *>{upload, task}));

    end(task, way);

    // Only the upload is compared, because some of the endings have deleted the other task by now.
    QCOMPARE(Tasks::instance()->activeTasks(), QList<Task *>{upload});
}

// Only tasks of the collection are walked: one made active before it is added joins at the
// add, one removed but kept stays out.
void TestTasks::activeIndexHoldsListedTasks()
{
    auto *task = new Task(owner());
    task->hashcode()->parse(keyText(QStringLiteral("early"), 10));
    task->setActive(true);
    QVERIFY(Tasks::instance()->activeTasks().isEmpty());
    // The task has no row, and the save made by addTask() would drop it at once. With saving
    // suspended it stays in the collection.
    Tasks::instance()->setSaveSuspended(true);
    Tasks::instance()->addTask(task);
    QCOMPARE(Tasks::instance()->activeTasks(), QList<Task *>{task});

    Tasks::instance()->removeTask(task, true);
    // Switched off and on again, so that setActive() sees a real change and has a chance to put
    // the removed task back, which it must not do.
    task->setActive(false);
    task->setActive(true);
    QVERIFY(Tasks::instance()->activeTasks().isEmpty());
    Tasks::instance()->setSaveSuspended(false);
    // Removal left the task alive, so it is freed here, after normal saving has been restored for
    // the tests that follow.
    delete task;
}

// The test class is declared in this source file, so its moc output has to be included at the end,
// after the class is complete.
QTEST_MAIN(TestTasks)
#include "tst_tasks.moc"
