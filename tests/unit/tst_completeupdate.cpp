/*
 * Drives completeUpdate() through a table of cases, with lambdas for the remove, move and sleep
 * steps, so that locked files and waits can be played out without delay. Each row sets how the
 * remover behaves and what must come of it. The lambdas count the tries and record the pauses; the
 * test then compares these, the result and the files left in a temporary folder.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/completeupdate.h"

class TestCompleteUpdate : public QObject
{
    Q_OBJECT

private slots:
    void retries_data();
    void retries();
};

static void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// A file that can't be opened reads as empty, which matches neither "old" nor "new" and so fails
// the check.
static QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCompleteUpdate::retries_data()
{
    QTest::addColumn<int>("failures"); // tries the remover refuses; -1: every try
    QTest::addColumn<int>(
            "vanishAfter"); // the file goes away in the pause after this try; 0: never
    QTest::addColumn<int>("tries");
    QTest::addColumn<bool>("moved");
    QTest::newRow("removed at once") << 0 << 0 << 1 << true;
    QTest::newRow("removed at the third try") << 2 << 0 << 3 << true;
    QTest::newRow("always locked") << -1 << 0 << 11 << false;
    QTest::newRow("removed by someone else") << -1 << 2 << 2 << true;
}

void TestCompleteUpdate::retries()
{
    QFETCH(int, failures);
    QFETCH(int, vanishAfter);
    QFETCH(int, tries);
    QFETCH(bool, moved);
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(QStringLiteral("Kavro"));
    const QString newPath = dir.filePath(QStringLiteral("Kavro_new-v2.1"));
    writeFile(oldPath, "old");
    writeFile(newPath, "new");

    int removals = 0;
    QList<int> pauses;
    const auto remove = [&](const QString &path) {
        ++removals;
        return (failures >= 0 && removals > failures) && QFile::remove(path);
    };
    const auto sleep = [&](int milliseconds) {
        pauses << milliseconds;
        if (pauses.size() == vanishAfter)
            QFile::remove(oldPath);
    };
    const auto move
            = [](const QString &from, const QString &to) { return QFile::rename(from, to); };
    QCOMPARE(completeUpdate(oldPath, newPath, remove, move, sleep), moved);

    QCOMPARE(removals, tries);
    // A failed try is followed by a pause, even the last one: 11 failures give 11 pauses. A try
    // that removes the file has none, so 3 tries give 2.
    const int failedTries = moved && vanishAfter == 0 ? tries - 1 : tries;
    QCOMPARE(pauses, QVector<int>(failedTries, 500).toList());
    QCOMPARE(readFile(oldPath), moved ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(QFile::exists(newPath), !moved);
}

QTEST_MAIN(TestCompleteUpdate)
#include "tst_completeupdate.moc"
