// The "Backups" window: a folder of backups added with one progress window (and Cancel), the list by
// backup date, a listed backup opened from its kept store (or imported again when its file changed),
// and an entry removed after a question.
#include "LibraryWindowFixture.h"

#include "shell/BackupsWindow.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace dw::test {
namespace {

class BackupsWindowTest : public LibraryWindowTest {
protected:
    // The three nights written, not yet added; returns the folder that holds them.
    QString writeNights()
    {
        for (int night = 0; night < 3; ++night)
            series.paths.append(series.write(night));
        return t.dir.filePath(QStringLiteral("nights"));
    }
    QStringList nativePaths() const
    {
        QStringList paths;
        for (const QString& path : series.paths)
            paths << QDir::toNativeSeparators(path);
        return paths;
    }
    // Size and time of each file, to tell whether anything wrote it.
    static QStringList stamps(const QStringList& files)
    {
        QStringList s;
        for (const QString& file : files) {
            const QFileInfo info(file);
            s << QString::number(info.size()) + "@" + QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        return s;
    }

    BackupsWindow& backups = (library.showBackups(), *library.backupsWindow);
};

TEST_F(BackupsWindowTest, AFolderIsAddedInOneGoListedByBackupDateAndAListedBackupOpensFromItsKeptStore)
{
    ASSERT_EQ(backups.backups().RowCount(), 1);
    backups.addBackups({writeNights()});
    EXPECT_EQ(t.dialogs.texts(), QStringList{"3 backups added."});
    EXPECT_EQ(column(backups.backups(), "Path"), nativePaths());
    EXPECT_EQ(column(backups.backups(), "Owners"), QStringList({"4", "4", "4"}));
    EXPECT_EQ(column(backups.backups(), "Complete"), QStringList({"Yes", "Yes", "Yes"}));
    const QStringList dates = column(backups.backups(), "BackupDate");
    EXPECT_LT(dates[0], dates[1]);
    EXPECT_LT(dates[1], dates[2]);

    // The second night, opened: the main window lists its owners, read from the library, nothing imported.
    const QStringList watched{catalog(), t.ctx.folders().messageStore(QStringLiteral("backup.tar"))};
    const QStringList before = stamps(watched);
    backups.backups().setCurrentRow(2);
    backups.cmdOpenBackup->click();
    const BackupEntry second = *BackupLibrary(catalog()).resolve(series.paths[1]);
    EXPECT_EQ(t.ctx.BackupTarPath, series.paths[1]);
    EXPECT_EQ(t.ctx.MessageStoreConnectString, BackupLibrary(catalog()).storeOf(second.number));
    EXPECT_EQ(stamps(watched), before);
    EXPECT_EQ(window.gridSubscribers().RowCount() - 1, 4);
    EXPECT_TRUE(window.lblOpenBackup->text().endsWith(QStringLiteral("   Messages: %1   Owners: 4").arg(second.messages)))
        << window.lblOpenBackup->text().toStdString();

    // Another file at the same path: opening the entry imports it again into the same entry.
    series.write(1, 2);
    backups.cmdOpenBackup->click();
    EXPECT_NE(stamps(watched), before);
    const BackupEntry again = *BackupLibrary(catalog()).resolve(series.paths[1]);
    EXPECT_EQ(again.number, second.number);
    EXPECT_EQ(again.fingerprint, *fingerprintOf(series.paths[1]));
    EXPECT_EQ(t.ctx.MessageStoreConnectString, BackupLibrary(catalog()).storeOf(second.number));
}

TEST_F(BackupsWindowTest, CancelStopsTheAdditionAfterTheBackupInHand)
{
    const QString nights = writeNights();
    // The progress window's texts as the addition goes on; Cancel once the first backup is done.
    QStringList seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = backups.findChild<QProgressDialog*>(QStringLiteral("frmAddBackups"));
        if (!progress || !progress->isVisible())
            return;
        seen << progress->labelText();
        if (progress->labelText().contains("Backups done: 1 of 3") && !progress->labelText().contains("Stopping"))
            progress->findChild<QPushButton*>()->click();
    });
    watcher.start(0);
    backups.addBackups({nights});
    watcher.stop();

    ASSERT_EQ(t.dialogs.texts().size(), 1);
    EXPECT_EQ(t.dialogs.texts()[0], "1 backup added.\nThe addition was cancelled; the backups not yet imported were left out.");
    EXPECT_EQ(column(backups.backups(), "Path"), nativePaths().mid(0, 1));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().startsWith(QDir::toNativeSeparators(series.paths[0]) + "\n\nBackups done: 0 of 3\nRecords read: "))
        << seen.first().toStdString();
    EXPECT_TRUE(seen.last().contains("\nTime left: ")) << seen.last().toStdString();
    EXPECT_TRUE(seen.last().endsWith("Stopping after this backup...")) << seen.last().toStdString();
}

TEST_F(BackupsWindowTest, AFileThatIsNoBackupIsNamedAndNotListed)
{
    const QString junk = writeFile(t.dir.filePath(QStringLiteral("notes.tar")), "not a backup");
    backups.addBackups({junk});
    ASSERT_EQ(t.dialogs.texts().size(), 1);
    EXPECT_TRUE(t.dialogs.texts()[0].startsWith("0 backups added.\nNot added: " + junk + ": ")) << t.dialogs.texts()[0].toStdString();
    EXPECT_EQ(backups.backups().RowCount(), 1);
}

TEST_F(BackupsWindowTest, RemoveAsksFirstAndNeverTakesTheOpenedBackup)
{
    series.importAll();
    backups.refresh();
    ASSERT_EQ(column(backups.backups(), "Path"), nativePaths());
    ASSERT_TRUE(library.openBackup(numberOf(0)));

    // The opened backup stays.
    backups.backups().setCurrentRow(1);
    backups.cmdRemoveBackup->click();
    ASSERT_EQ(t.dialogs.texts().size(), 1);
    EXPECT_EQ(t.dialogs.texts()[0], nativePaths()[0] + " is the backup open in the main window: open another one first.");

    // No keeps it, Yes takes it out (the file stays).
    backups.backups().setCurrentRow(2);
    t.dialogs.answers = {MsgAnswer::No, MsgAnswer::Yes};
    backups.cmdRemoveBackup->click();
    ASSERT_EQ(t.dialogs.shown.size(), 2);
    EXPECT_EQ(t.dialogs.shown[1].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(t.dialogs.shown[1].text.startsWith("Remove " + nativePaths()[1] + " from the backup library?"));
    EXPECT_EQ(backups.backups().RowCount(), 4);
    backups.backups().setCurrentRow(2);
    backups.cmdRemoveBackup->click();
    EXPECT_EQ(column(backups.backups(), "Path"), (QStringList{nativePaths()[0], nativePaths()[2]}));
    EXPECT_FALSE(BackupLibrary(catalog()).resolve(series.paths[1]).has_value());
    EXPECT_TRUE(QFileInfo::exists(series.paths[1]));
}

} // namespace
} // namespace dw::test
