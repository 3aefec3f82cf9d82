// "Compare backups": the messages gone and new between two backups of the library, counted by owner
// and narrowed by owner and side; the gone ones restored from the older backup through the batch
// restore, with a directory behind the SQLite ODBC driver and a real SMTP server.
#include "LibraryWindowFixture.h"

#include "../restore/ScriptedRestoreUi.h"
#include "SmtpTestServer.h"
#include "SqliteDirectory.h"
#include "shell/DayBox.h"
#include "shell/CompareBackupsWindow.h"
#include "shell/BatchRestoreWindow.h"
#include "store/RestoreJournal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSettings>

namespace dw::test {
namespace {

class CompareBackupsWindowTest : public LibraryWindowTest {
protected:
    void SetUp() override
    {
        series.importAll();
        library.compareBackups();
    }
    // The listed changes as "gone ID" and "new ID".
    QSet<QString> listed() const
    {
        QSet<QString> rows;
        for (int row = 1; row < compare.changes().RowCount(); ++row)
            rows << gridText(compare.changes(), row, "Change") + " " + gridText(compare.changes(), row, "MessageObjectID");
        return rows;
    }
    static QSet<QString> marked(const QString& side, const QSet<QString>& ids)
    {
        QSet<QString> rows;
        for (const QString& id : ids)
            rows << side + " " + id;
        return rows;
    }

    // Made before the series, listing it once it is there.
    CompareBackupsWindow& compare = (library.compareBackups(), *library.compareWindow);
};

TEST_F(CompareBackupsWindowTest, ListsExactlyTheGoneAndNewMessagesCountedAndNarrowedByOwner)
{
    // The oldest and the newest backup are chosen at first.
    EXPECT_EQ(compare.cboOlder->currentData().toLongLong(), numberOf(0));
    EXPECT_EQ(compare.cboNewer->currentData().toLongLong(), numberOf(2));
    compare.cmdCompare->click();
    const QSet<QString> gone = series.ids[0] - series.ids[2];
    const QSet<QString> added = series.ids[2] - series.ids[0];
    EXPECT_EQ(listed(), marked("gone", gone) + marked("new", added));
    EXPECT_EQ(column(compare.owners(), "Gone").first(), QString::number(gone.size()));
    EXPECT_EQ(column(compare.owners(), "New").first(), QString::number(added.size()));

    // Each owner's counts add up, and choosing the owner lists that owner's changes alone.
    int goneCounted = 0;
    for (int row = 2; row < compare.owners().RowCount(); ++row) {
        const QString owner = gridText(compare.owners(), row, "Owner");
        compare.owners().setCurrentRow(row);
        const QStringList owners = column(compare.changes(), "ToAddress");
        EXPECT_EQ(owners.size(), gridText(compare.owners(), row, "Gone").toInt() + gridText(compare.owners(), row, "New").toInt());
        for (const QString& shown : owners)
            EXPECT_EQ(shown.toLower(), owner.toLower());
        goneCounted += gridText(compare.owners(), row, "Gone").toInt();
    }
    EXPECT_EQ(goneCounted, gone.size());
    EXPECT_GE(compare.owners().RowCount() - 2, 2); // the changes fall to several owners

    // Arrival days narrow both sides: from the day of the middle change on, the later changes alone.
    compare.owners().setCurrentRow(1);
    QMap<QString, QString> dayOf; // "side id" -> its arrival day
    for (int row = 1; row < compare.changes().RowCount(); ++row)
        dayOf.insert(gridText(compare.changes(), row, "Change") + " " + gridText(compare.changes(), row, "MessageObjectID"),
                     gridText(compare.changes(), row, "ArrivalTime").left(10));
    QStringList days = dayOf.values();
    days.sort();
    const QString middle = days[days.size() / 2];
    QSet<QString> later;
    for (auto it = dayOf.cbegin(); it != dayOf.cend(); ++it)
        if (it.value() >= middle)
            later << it.key();
    compare.dateSince->setDate(QDate::fromString(middle, "yyyy-MM-dd"));
    compare.cmdCompare->click();
    EXPECT_EQ(listed(), later);
    EXPECT_LT(later.size(), dayOf.size());
    compare.dateSince->setAny();

    // The first and second night, the gone side alone.
    compare.cboOlder->setCurrentIndex(0);
    compare.cboNewer->setCurrentIndex(1);
    compare.chkNew->setChecked(false);
    compare.cmdCompare->click();
    EXPECT_EQ(listed(), marked("gone", series.ids[0] - series.ids[1]));

    // One backup against itself says so.
    compare.cboNewer->setCurrentIndex(0);
    compare.cmdCompare->click();
    EXPECT_EQ(compare.changes().RowCount(), 1);
    EXPECT_EQ(compare.lblChanges->text(), "Choose two different backups of the library.");
}

TEST_F(CompareBackupsWindowTest, ExportTakesTheChosenMessagesOfOneSideFromTheBackupThatHoldsThem)
{
    compare.cmdCompare->click();
    QStringList gone = (series.ids[0] - series.ids[2]).values();
    QStringList added = (series.ids[2] - series.ids[0]).values();
    gone.sort();
    added.sort();
    struct Handed {
        qint64 number = 0;
        QStringList chosen;
        QStringList listed;
    } handed;
    compare.onExport = [&handed](qint64 number, const QStringList& chosen, const QStringList& listed, const QString&) {
        handed = {number, chosen, listed};
    };
    const auto sorted = [](QStringList ids) {
        ids.sort();
        return ids;
    };
    const struct {
        QStringList selected;
        qint64 number;
        QStringList chosen;
        QStringList listed;
    } cases[] = {
        {{gone[0]}, numberOf(0), {gone[0]}, gone},
        {{added[0], added[1]}, numberOf(2), {added[0], added[1]}, added},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected.join(' ').toStdString());
        handed = {};
        selectRows(compare.changes(), "MessageObjectID", c.selected);
        compare.cmdExport->click();
        EXPECT_EQ(handed.number, c.number);
        EXPECT_EQ(sorted(handed.chosen), sorted(c.chosen));
        EXPECT_EQ(sorted(handed.listed), c.listed);
    }
    EXPECT_TRUE(t.dialogs.shown.isEmpty());
}

TEST_F(CompareBackupsWindowTest, ChosenGoneMessagesAreRestoredFromTheOlderBackupThroughTheBatchRestore)
{
    SqliteDirectory directory(t.dir.filePath(QStringLiteral("directory.db")));
    prepareRealRestore(t, directory);
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    // Logged in already: the batch goes on to the target.
    t.ctx.cnRemoteDB = directory.connect();
    t.ctx.remoteServerName = QStringLiteral("127.0.0.1");
    t.ctx.settings()->setValue(QStringLiteral("ApplicationSettings/SMTPPort"), server.port());
    ScriptedRestoreUi ui;
    ui.choice = {false, QStringLiteral("sub-1"), QStringLiteral("jdoe@convox.example"), QStringLiteral("Jane Doe")};
    window.batchRestore->setUi(&ui);

    compare.cmdCompare->click();
    // Nothing chosen: nothing to hand over.
    compare.cmdRestoreGone->click();
    EXPECT_EQ(t.dialogs.texts(), QStringList{"Select the gone messages to restore first (Ctrl or Shift and click)."});
    t.dialogs.shown.clear();
    // Gone and new chosen together cannot be exported from one backup.
    QStringList gone = (series.ids[0] - series.ids[2]).values();
    gone.sort();
    ASSERT_GE(gone.size(), 2);
    const QString added = *(series.ids[2] - series.ids[0]).begin();
    selectRows(compare.changes(), "MessageObjectID", {gone[0], added});
    compare.cmdExport->click();
    EXPECT_EQ(t.dialogs.texts(), QStringList{"Select gone or new messages, not both: they come from different backups."});
    t.dialogs.shown.clear();

    // Two gone ones (a new one chosen with them is not restored).
    selectRows(compare.changes(), "MessageObjectID", {gone[0], gone[1], added});
    compare.cmdRestoreGone->click();
    ASSERT_EQ(t.dialogs.shown.size(), 3) << t.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(t.dialogs.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(t.dialogs.shown[0].text.startsWith(
        QStringLiteral("Restore 2 gone message(s) from the backup %1?").arg(QDir::toNativeSeparators(series.paths[0]))))
        << t.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(t.dialogs.shown[1].text.startsWith("Restore 2 message(s) with ")) << t.dialogs.shown[1].text.toStdString();
    EXPECT_EQ(t.dialogs.shown[2].text, "Restore to Jane Doe <jdoe@convox.example>: 2 sent, 0 skipped (already restored), 0 failed.");
    // From the older backup, which the main window now shows.
    EXPECT_EQ(t.ctx.BackupTarPath, series.paths[0]);
    EXPECT_EQ(server.received().size(), 2);
    const QHash<QString, JournalEntry> journal = RestoreJournal(RestoreJournal::pathFor(t.ctx)).latestOf(gone.mid(0, 2));
    EXPECT_EQ(journal.size(), 2);
}

TEST_F(CompareBackupsWindowTest, CancelAtTheFirstQuestionSendsNothing)
{
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    ScriptedRestoreUi ui;
    window.batchRestore->setUi(&ui);
    compare.cmdCompare->click();
    const QString gone = *(series.ids[0] - series.ids[2]).begin();
    selectRows(compare.changes(), "MessageObjectID", {gone});
    t.dialogs.answers = {MsgAnswer::Cancel};
    compare.cmdRestoreGone->click();
    EXPECT_EQ(t.dialogs.shown.size(), 1);
    EXPECT_EQ(ui.logins, 0);
    EXPECT_TRUE(server.received().isEmpty());
}

} // namespace
} // namespace dw::test
