/*
 * Drives the upload file chooser as a user would and checks what it returns and how it is laid
 * out. Tests of selectUploadFiles queue an action first, because that call blocks in a modal loop
 * until the action accepts or rejects the dialog; the others build an UploadFileChooser directly
 * and show it without such a loop. Each test starts with three empty files and a reset shared
 * state, but the temporary folder lasts as long as the test object, so what one test adds stays
 * for the next.
 */
#include <QtTest>

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <memory>

#include "core/sessioninfo.h"
#include "core/tools.h"
#include "dialogs/uploadfilechooser.h"
#include "recordingdesktopservices.h"
#include "sharedstate.h"

namespace {

// Runs on the chooser once it is open: the modal loop of selectUploadFiles stays in control.
void whenOpen(const std::function<void(UploadFileChooser *)> &action)
{
    // The zero timer cannot fire before an event loop runs, so the action starts inside the
    // chooser's own loop. It is captured by copy because whenOpen has returned by then. Call this
    // before selectUploadFiles, not after.
    QTimer::singleShot(0, [action] {
        auto *chooser = qobject_cast<UploadFileChooser *>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        action(chooser);
    });
}

// Relies on the object name Qt gives the name field of its own, non-native file dialog; null means
// the field was not found.
QLineEdit *nameEdit(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>("fileNameEdit");
}

} // namespace

class TestUploadFileChooser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void password_data();
    void password();
    void threeFilesInOrder();
    void foldersCannotBeChosen();
    void passwordRowAndWarning_data();
    void passwordRowAndWarning();
    void sizesAndDatesFollowTheLanguage_data();
    void sizesAndDatesFollowTheLanguage();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingDesktopServices> m_desktop;
};

void TestUploadFileChooser::init()
{
    m_desktop = std::make_unique<RecordingDesktopServices>();
    resetSharedState();
    for (const char *name : {"a.bin", "b.bin", "c.bin"}) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestUploadFileChooser::cleanup()
{
    resetSharedState();
    m_desktop.reset();
}

void TestUploadFileChooser::password_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");
    // Typed text replaces the caller's password only on acceptance: cancelling keeps "given",
    // while accepting an emptied field gives an empty password, not the old one.
    QTest::newRow("accepted after typing") << "typed pw" << true << "typed pw";
    QTest::newRow("cancelled") << "typed pw" << false << "given";
    QTest::newRow("emptied and accepted") << "" << true << "";
}

void TestUploadFileChooser::password()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, expected);
    QString password = "given";
    whenOpen([&](UploadFileChooser *chooser) {
        QCOMPARE(chooser->passwordEdit()->text(), QString("given"));
        chooser->passwordEdit()->setText(typed);
        nameEdit(chooser)->setText("a.bin");
        // QFileDialog keeps accept protected, so it is called by name through the meta-object;
        // reject is public.
        if (accept)
            QMetaObject::invokeMethod(chooser, "accept");
        else
            chooser->reject();
    });
    const QStringList files
            = selectUploadFiles(nullptr, "Select file to upload", m_dir.path(), password);
    QCOMPARE(password, expected);
    QCOMPARE(files, accept ? QStringList{m_dir.filePath("a.bin")} : QStringList());
}

void TestUploadFileChooser::threeFilesInOrder()
{
    QString password;
    whenOpen([](UploadFileChooser *chooser) {
        // Several names are typed as quoted strings parted by spaces. The order c, a, b is not
        // alphabetical, so a sorted result would fail the comparison.
        nameEdit(chooser)->setText("\"c.bin\" \"a.bin\" \"b.bin\"");
        QMetaObject::invokeMethod(chooser, "accept");
    });
    const QStringList files = selectUploadFiles(nullptr, "t", m_dir.path(), password);
    QCOMPARE(files,
             (QStringList{
                     m_dir.filePath("c.bin"), m_dir.filePath("a.bin"), m_dir.filePath("b.bin")}));
}

void TestUploadFileChooser::foldersCannotBeChosen()
{
    QVERIFY(QDir(m_dir.path()).mkdir("sub"));
    UploadFileChooser chooser(nullptr, "t", m_dir.path(), QString());
    chooser.show();
    nameEdit(&chooser)->setText("sub");
    QMetaObject::invokeMethod(&chooser, "accept");
    // Rejected is also the result of a dialog that has not finished yet, so it is the visibility
    // check that shows accept left the chooser open.
    QCOMPARE(chooser.result(), int(QDialog::Rejected));
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.fileMode(), QFileDialog::ExistingFiles);
}

void TestUploadFileChooser::passwordRowAndWarning_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("warning");
    QTest::newRow("anonymous") << int(AccountFlag::Anonymous) << true;
    QTest::newRow("free") << int(AccountFlag::BandwidthLimited) << false;
    QTest::newRow("premium") << int(AccountFlag::Premium) << false;
}

// The password takes the file-type row's place; the warning is the last row.
void TestUploadFileChooser::passwordRowAndWarning()
{
    QFETCH(int, flags);
    QFETCH(bool, warning);
    sessionRecord.accountFlags = flags;
    UploadFileChooser chooser(nullptr, "t", m_dir.path(), "pw");
    chooser.show();
    auto *grid = qobject_cast<QGridLayout *>(chooser.layout());
    QVERIFY(grid);
    const QLabel *label = chooser.findChild<QLabel *>("fileTypeLabel");
    QCOMPARE(label->text(), QString("Password to file: "));
    QVERIFY(!chooser.findChild<QWidget *>("fileTypeCombo")->isVisible());
    int labelRow = 0, passwordRow = 0, column = 0, span = 0;
    // getItemPosition fills four values and only the row matters here, so both spans go to one
    // variable and the next call overwrites the column.
    grid->getItemPosition(
            grid->indexOf(const_cast<QLabel *>(label)), &labelRow, &column, &span, &span);
    grid->getItemPosition(
            grid->indexOf(chooser.passwordEdit()), &passwordRow, &column, &span, &span);
    QCOMPARE(passwordRow, labelRow);
    QVERIFY(chooser.passwordEdit()->isVisible());
    QCOMPARE(chooser.warningLabel() != nullptr, warning);
    if (!warning)
        return;
    int warningRow = 0;
    grid->getItemPosition(
            grid->indexOf(chooser.warningLabel()), &warningRow, &column, &span, &span);
    QCOMPARE(warningRow, grid->rowCount() - 1);
    QVERIFY(warningRow > passwordRow);
    QVERIFY(chooser.warningLabel()->text().contains("color: red"));
    QVERIFY(chooser.warningLabel()->isVisible());
}

void TestUploadFileChooser::sizesAndDatesFollowTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(QLocale::English);
    QTest::newRow("Polish") << int(QLocale::Polish);
}

// A size and a date are written as the chosen language writes them, and their columns hold them
// whole: Qt's own widths cut "200.27 MiB".
void TestUploadFileChooser::sizesAndDatesFollowTheLanguage()
{
    QFETCH(int, language);
    const QLocale locale{QLocale::Language(language)};
    QFile big(m_dir.filePath("big.iso"));
    // 210000000 / 1048576 gives 200.27 MiB.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(210000000));
    big.close();
    Tools::instance()->installTranslators();
    Tools::instance()->loadTranslations(locale, QString());
    UploadFileChooser chooser(nullptr, "t", m_dir.path(), QString());
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    auto *view = chooser.findChild<QTreeView *>("treeView");
    QVERIFY(view);
    QModelIndex row;
    // The file system model lists the folder in the background, so the search is repeated until
    // the row turns up. An empty match list yields an invalid index through value(0), which counts
    // as not yet found.
    QTRY_VERIFY((row = view->model()
                               ->match(view->model()->index(0, 0, view->rootIndex()),
                                       Qt::DisplayRole,
                                       "big.iso",
                                       1,
                                       Qt::MatchExactly)
                               .value(0))
                        .isValid());
    const QString size = row.sibling(row.row(), 1).data().toString();
    const QString date = row.sibling(row.row(), 3).data().toString();
    const int sizeWidth = view->header()->sectionSize(1);
    const int dateWidth = view->header()->sectionSize(3);
    // Texts and widths are already copied, so English can come back before the comparisons, each
    // of which leaves the function at once when it fails.
    Tools::instance()->loadTranslations(QLocale(QLocale::English), QString());

    QCOMPARE(size, locale.formattedDataSize(210000000));
    QCOMPARE(date, locale.toString(QFileInfo(big.fileName()).lastModified(), QLocale::ShortFormat));
    const QFontMetrics metrics(view->font());
    QVERIFY2(metrics.horizontalAdvance(size) < sizeWidth, qPrintable(size));
    QVERIFY2(metrics.horizontalAdvance(date) < dateWidth, qPrintable(date));
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below.
QTEST_MAIN(TestUploadFileChooser)
#include "tst_uploadfilechooser.moc"
