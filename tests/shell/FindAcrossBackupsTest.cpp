// Find messages in all backups of the library: each hit once with how many backups hold it and the
// first and last of them; Show opens the newest that holds it, "Show in backup..." the one the user
// picks; the backups holding the main window's current message.
#include "LibraryWindowFixture.h"

#include "shell/frmFindMessages.h"
#include "shell/MessageHistoryWindow.h"
#include "shell/MessageActions.h"
#include "store/MessageMatcher.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace dw::test {
namespace {

class FindAcrossBackupsTest : public LibraryWindowTest {
protected:
    void SetUp() override
    {
        series.importAll();
        ASSERT_TRUE(library.openBackup(numberOf(2)));
    }
    QString currentMessage() const
    {
        const TableGrid& messages = const_cast<frmMain&>(window).gridMessages();
        return messages.CurrentRow() >= 1 ? gridText(messages, messages.CurrentRow(), "MessageObjectID") : QString();
    }
    // The nights (0..2) that hold the message.
    QList<int> holding(const QString& id) const
    {
        QList<int> nights;
        for (int night = 0; night < 3; ++night)
            if (series.ids[night].contains(id))
                nights << night;
        return nights;
    }
};

TEST_F(FindAcrossBackupsTest, EachHitOnceWithItsBackupsAndShownInTheNewestOrAPickedOne)
{
    window.messageActions().findMessages();
    auto* find = window.findChild<frmFindMessages*>();
    ASSERT_NE(find, nullptr);
    find->chkAllBackups->setChecked(true);
    find->find(MessageCriteria{});
    TableGrid& hits = find->hits();
    const QStringList ids = column(hits, "MessageObjectID");
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), series.ids[0] + series.ids[1] + series.ids[2]);
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size());
    EXPECT_EQ(find->lblHits->text(), QStringLiteral("%1 messages found.").arg(ids.size()));
    for (int row = 1; row < hits.RowCount(); ++row) {
        const QList<int> nights = holding(gridText(hits, row, "MessageObjectID"));
        ASSERT_FALSE(nights.isEmpty());
        EXPECT_EQ(gridText(hits, row, "Backups"), QString::number(nights.size()));
        EXPECT_EQ(gridText(hits, row, "First"), QDir::toNativeSeparators(series.paths[nights.first()]));
        EXPECT_EQ(gridText(hits, row, "Last"), QDir::toNativeSeparators(series.paths[nights.last()]));
    }
    EXPECT_FALSE(find->gridHits->isColumnHidden(hits.ColumnIndexOfKey("Backups")));
    EXPECT_TRUE(find->gridHits->isColumnHidden(hits.ColumnIndexOfKey("LastNumber")));

    // A message the third night no longer holds: Show opens the second, the newest that holds it.
    const QSet<QString> goneLast = (series.ids[0] & series.ids[1]) - series.ids[2];
    ASSERT_FALSE(goneLast.isEmpty());
    const QString id = *goneLast.begin();
    hits.setCurrentRow(int(ids.indexOf(id)) + 1);
    find->cmdShow->click();
    EXPECT_EQ(t.ctx.BackupTarPath, series.paths[1]);
    EXPECT_EQ(currentMessage(), id);
    // The hits stay while another backup is opened.
    EXPECT_EQ(column(hits, "MessageObjectID"), ids);

    // Show in backup...: the backups that hold it; the first picked.
    find->cmdShowInBackup->click();
    MessageHistoryWindow& history = *library.historyWindow;
    EXPECT_EQ(column(history.history(), "Path"),
              (QStringList{QDir::toNativeSeparators(series.paths[0]), QDir::toNativeSeparators(series.paths[1])}));
    EXPECT_TRUE(history.lblHistory->text().startsWith(QStringLiteral("Message %1 is in 2 backup(s) of the library.\nFirst: ").arg(id)));
    history.history().setCurrentRow(1);
    history.cmdOpenBackup->click();
    EXPECT_EQ(t.ctx.BackupTarPath, series.paths[0]);
    EXPECT_EQ(currentMessage(), id);

    // Back to the opened backup alone: its hits, without the library's columns.
    find->chkAllBackups->setChecked(false);
    find->find(MessageCriteria{});
    EXPECT_EQ(hits.RowCount() - 1, series.ids[0].size());
    EXPECT_TRUE(find->gridHits->isColumnHidden(hits.ColumnIndexOfKey("Backups")));
    EXPECT_FALSE(find->cmdShowInBackup->isEnabled());
}

TEST_F(FindAcrossBackupsTest, TheBackupsHoldingTheCurrentMessageFirstAndLast)
{
    TableGrid& messages = window.gridMessages();
    ASSERT_GE(messages.RowCount(), 2);
    const QString id = gridText(messages, 1, "MessageObjectID");
    messages.setCurrentRow(1);
    library.mnuMessageHistory->trigger();
    const QList<int> nights = holding(id);
    ASSERT_FALSE(nights.isEmpty());
    QStringList expected;
    for (int night : nights)
        expected << QDir::toNativeSeparators(series.paths[night]);
    MessageHistoryWindow& history = *library.historyWindow;
    EXPECT_TRUE(history.isVisible());
    EXPECT_EQ(column(history.history(), "Path"), expected);
    const QString label = history.lblHistory->text();
    EXPECT_TRUE(label.endsWith(QStringLiteral("\nLast: %1   %2").arg(gridText(history.history(), nights.size(), "BackupDate"),
                                                                    expected.last())))
        << label.toStdString();

    // Without a current message there is nothing to look up.
    messages.setCurrentRow(0);
    library.mnuMessageHistory->trigger();
    EXPECT_EQ(t.dialogs.texts(), QStringList{"Select a message first."});
}

} // namespace
} // namespace dw::test
