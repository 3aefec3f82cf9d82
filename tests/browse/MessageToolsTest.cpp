// Sorting, filtering, finding and playing in the main window, over a real message store.
#include "shell/DayBox.h"
#include "shell/MessageFilterBar.h"
#include "shell/frmFindMessages.h"
#include "shell/MessagePlayback.h"
#include "shell/TableGrid.h"
#include "platform/SqliteDb.h"
#include "shell/MainWindow.h"
#include "shell/MessageActions.h"

#include "TarFixture.h"
#include "TestContext.h"
#include "TestFiles.h"
#include "WavFiles.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <sndfile.h>

#include <gtest/gtest.h>

using namespace dw;
using dw::test::TestContext;

namespace {

// One message as SetUp stores it; arrival is the text written to the store, so a date-only value
// is kept as typed, and each object id ends in the two characters the helpers compare.
struct Row {
    const char* to;
    const char* objectId;
    const char* arrival; // stored text
    const char* fromName;
    const char* caller;
    const char* subject;
    bool read;
};

// Builds a store with two owners: four messages for amy and one for zoë. After SetUp the message
// grid lists amy's four, as the first assertion of each test shows. Grid row 0 is the header, so
// message rows run from 1 to RowCount() - 1.
class MessageTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = t.useEmptyStore();
        SqliteDb db(store);
        // The alias is the part before '@' and the display name is left empty; fromUtf8 keeps the
        // accented owner address as the same text that the find window later reports.
        for (const char* owner : {"amy@x.example", "zoë@x.example"})
            db.run("INSERT INTO Users (Alias, DisplayName, SMTPAddress) VALUES (?, ?, ?)",
                   {QString(owner).section('@', 0, 0), "", QString::fromUtf8(owner)});
        // The date-only arrival time is that day's midnight.
        const Row rows[] = {
            {"amy@x.example", "AAAAAAAAAA01", "2026-03-10 09:00:00", "Renée Dupré", "555-0199", "Rückruf", true},
            {"amy@x.example", "AAAAAAAAAA02", "2026-03-02", "bob", "5550100", "lunch", false},
            {"amy@x.example", "AAAAAAAAAA03", "2026-03-09 23:59:59", "ALICE", "", "ÉTÉ", true},
            {"amy@x.example", "AAAAAAAAAA04", "2026-04-01 08:00:00", "carol", "+1 555 0199", "Invoice", false},
            {"zoë@x.example", "ZZZZZZZZZZ01", "2026-03-05 10:00:00", "dan", "5551111", "hello", false},
        };
        // FromAddress is the same for every row, so the filter "f@x" matches all of amy's messages
        // and the find window's "f@x" search matches all five; the flags other than Read stay
        // zero.
        for (const Row& r : rows)
            db.run("INSERT INTO Messages (ToAddress, MessageObjectID, ArrivalTime, FromAddress, FromDisplayName, CallerANI,"
                   " Subject, Read, PriorityUrgent, SensitivityPrivate, IsSecure) VALUES (?, ?, ?, 'f@x.example', ?, ?, ?, ?, 0, 0, 0)",
                   {QString::fromUtf8(r.to), r.objectId, r.arrival, QString::fromUtf8(r.fromName), r.caller,
                    QString::fromUtf8(r.subject), r.read});
        // Loading the owners and filling their grid also fills the message grid for the owner that
        // comes first, which is amy.
        window.form().rsUsers = SqliteDb(store).query("SELECT Alias, DisplayName, SMTPAddress FROM Users");
        window.FillSubscriberGrid();
    }

    // Columns are looked up by key rather than by position, so the tests keep working if columns
    // are reordered or hidden.
    QString cell(int row, const char* key) const
    {
        Grid& g = window.gridMessages();
        return g.CellProperty(Grid::CellText, row, g.ColumnIndexOfKey(key)).toString();
    }
    // The object ids in the order the rows are shown, hidden rows left out.
    QStringList shownIds() const
    {
        QStringList ids;
        // Starts at 1 to skip the header row; right(2) shortens "AAAAAAAAAA03" to "03", which
        // keeps the expected lists short.
        for (int row = 1; row < window.gridMessages().RowCount(); ++row)
            if (window.gridMessages().RowShown(row))
                ids << cell(row, "MessageObjectID").right(2);
        return ids;
    }
    QString currentId() const
    {
        const int row = window.gridMessages().CurrentRow();
        // A current row below 1 means no message is selected, and it is reported as an empty id.
        return row < 1 ? QString() : cell(row, "MessageObjectID").right(2);
    }
    void clickHeader(const char* key)
    {
        const int column = window.gridMessages().ColumnIndexOfKey(key);
        // Emitting sectionClicked acts like a header click without a shown window; a second click
        // on the same column reverses the order, as the sort test checks.
        Q_EMIT window.gridMessagesTable->horizontalHeader()->sectionClicked(column);
    }
    void filter(const QString& text)
    {
        window.messageActions().filterBar()->filterText()->setText(text);
        window.messageActions().filterBar()->apply();
    }

    QApplication& app = test::application();
    TestContext t;
    // Mutable because the const helpers call gridMessages(), which needs a non-const window.
    mutable frmMain window{t.ctx};
    QString store;
};

TEST_F(MessageTools, HeaderClicksSortTextDatesAndFlagsBothWays)
{
    // Before any sort the rows keep the order in which they were inserted.
    ASSERT_EQ(shownIds(), (QStringList{"01", "02", "03", "04"}));
    const struct {
        const char* key;
        QStringList ascending;
    } cases[] = {
        {"FromDisplayName", {"03", "02", "04", "01"}}, // letter case ignored
        {"ArrivalTime", {"02", "03", "01", "04"}},     // a date without time is that day's midnight
        // Unchecked before checked; ties keep the order they had (the arrival times' descending one).
        {"Read", {"04", "02", "01", "03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        clickHeader(c.key);
        EXPECT_EQ(shownIds(), c.ascending);
        clickHeader(c.key);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        // The Read sort is stable, so it is not a plain reverse. After the ArrivalTime clicks the
        // order is 04, 01, 03, 02. Ascending by Read puts unread 04, 02 before read 01, 03.
        // Descending puts read 01, 03 first, then 04, 02, with ties in their earlier order.
        if (QString(c.key) == "Read")
            descending = {"01", "03", "04", "02"};
        EXPECT_EQ(shownIds(), descending);
    }
}

TEST_F(MessageTools, TheCurrentRowFollowsItsMessageThroughASortAndAReload)
{
    Grid& grid = window.gridMessages();
    // Row 3 is message 03 because of the insertion order.
    grid.setCurrentRow(3); // message 03
    clickHeader("ArrivalTime");
    EXPECT_EQ(currentId(), "03");
    // Ascending arrival gives 02 (Mar 2, read as midnight), 03 (Mar 9 23:59:59), 01, 04, so
    // message 03 moves to row 2.
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(cell(grid.CurrentRow(), "Subject"), "ÉTÉ"); // what a restore would read

    // Another owner and back: the list comes sorted as the user asked.
    window.gridSubscribers().setCurrentRow(2);
    // Selecting zoë and then amy reloads amy's list, and the ascending ArrivalTime sort chosen
    // earlier is applied again.
    window.gridSubscribers().setCurrentRow(1);
    EXPECT_EQ(shownIds(), (QStringList{"02", "03", "01", "04"}));
    EXPECT_EQ(window.txtMessageCount->text(), "4");
}

TEST_F(MessageTools, FilterMatchesCaseAndAccentsAndTheDayRange)
{
    const struct {
        const char* text;
        QStringList shown;
    } cases[] = {
        {"renee", {"01"}},         {"DUPRE", {"01"}},   {"ete", {"03"}},    {"ruckruf", {"01"}},
        {"555 0199", {"01", "04"}}, {"f@x", {"01", "02", "03", "04"}},      {"nobody", {}},
        {"", {"01", "02", "03", "04"}},
    };
    // The cases show that matching ignores letter case and accents, that "555 0199" finds both
    // "555-0199" and "+1 555 0199", and that an empty text shows every row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        filter(QString::fromUtf8(c.text));
        EXPECT_EQ(shownIds(), c.shown);
        // txtMessageCount counts the owner's messages, not the ones the filter leaves shown.
        EXPECT_EQ(window.txtMessageCount->text(), "4"); // the documented count stays the owner's
    }
    auto* bar = window.messageActions().filterBar();
    auto* count = bar->findChild<QLabel*>("lblFilterCount");
    // Matches messages 01 and 04, so the label reads "2 of 4".
    filter("555-0199");
    EXPECT_EQ(count->text(), "2 of 4");
    EXPECT_FALSE(count->isHidden());

    filter("");
    bar->findChild<QDateEdit*>("dateFilterFrom")->setDate(QDate(2026, 3, 2));
    bar->findChild<QDateEdit*>("dateFilterTo")->setDate(QDate(2026, 3, 9));
    // The range includes both end days: 02 (Mar 2 at midnight) and 03 (Mar 9 at 23:59:59) are
    // shown, and 01 (Mar 10) is left out.
    EXPECT_EQ(shownIds(), (QStringList{"02", "03"}));
    EXPECT_EQ(count->text(), "2 of 4");
    // clear() resets both the text and the days, which shows every row and hides the count label.
    bar->clear();
    EXPECT_EQ(shownIds(), (QStringList{"01", "02", "03", "04"}));
    EXPECT_TRUE(count->isHidden());
}

TEST_F(MessageTools, AFilterNeverLeavesAHiddenRowCurrent)
{
    Grid& grid = window.gridMessages();
    grid.setCurrentRow(1); // message 01
    // Message 01 is hidden by this filter, so the current row moves to the one message still
    // shown.
    filter("lunch");
    EXPECT_EQ(currentId(), "02");
    filter("nobody");
    // When no row matches, the current row becomes 0 rather than staying on a hidden message.
    EXPECT_EQ(grid.CurrentRow(), 0); // Extract and Restore then say that no message is selected
    filter("");
    EXPECT_EQ(shownIds().size(), 4);
}

TEST_F(MessageTools, AFoundMessageIsSelectedWithItsOwner)
{
    // The hit names the owner as the message was addressed, in any letter case.
    window.messageActions().showMessage("ZOË@x.example", "ZZZZZZZZZZ01");
    // An empty dialog list means the owner was found even though the address was given in another
    // letter case.
    EXPECT_TRUE(t.dialogs.texts().isEmpty()) << t.dialogs.texts().join("\n").toStdString();
    Grid& owners = window.gridSubscribers();
    EXPECT_EQ(owners.CellProperty(Grid::CellText, owners.CurrentRow(), owners.ColumnIndexOfKey("SMTPAddress")).toString(),
              "zoë@x.example");
    EXPECT_EQ(cell(window.gridMessages().CurrentRow(), "MessageObjectID"), "ZZZZZZZZZZ01");

    filter("lunch"); // hides the message to show
    // Message 04 is hidden by the "lunch" filter; showMessage clears the filter so that the
    // message can be selected.
    window.messageActions().showMessage("amy@x.example", "AAAAAAAAAA04");
    EXPECT_EQ(currentId(), "04");
    EXPECT_EQ(shownIds().size(), 4); // the filter was cleared so that the message shows

    // An owner that is not in the list produces one message naming that owner.
    window.messageActions().showMessage("gone@x.example", "AAAAAAAAAA04");
    EXPECT_EQ(t.dialogs.texts().value(0), "The owner gone@x.example is not in the owner list.");
}

TEST_F(MessageTools, TheFindWindowListsTheHitsOfEveryOwnerSortsThemAndHandsOverTheChosenOne)
{
    // A standalone find window; onChosen receives the owner and object id when Show is clicked.
    frmFindMessages find(t.ctx, nullptr);
    QStringList chosen;
    find.onChosen = [&](const QString& owner, const QString& objectId) { chosen = {owner, objectId}; };
    const auto listed = [&] {
        TableGrid& hits = find.hits();
        QStringList rows;
        for (int row = 1; row < hits.RowCount(); ++row) {
            const auto text = [&](const char* key) {
                return hits.CellProperty(Grid::CellText, row, hits.ColumnIndexOfKey(key)).toString();
            };
            rows << text("ToAddress") + " " + text("MessageObjectID").right(2) + " " + text("ArrivalTime");
        }
        return rows;
    };
    const auto search = [&](const QString& caller, const QString& from) {
        find.txtCaller->setText(caller);
        find.txtFrom->setText(from);
        find.cmdFind->click();
    };

    search("555-0199", "");
    // Only 01 and 04 match the caller, listed with the earlier arrival first.
    EXPECT_EQ(listed(), (QStringList{"amy@x.example 01 2026-03-10 09:00:00", "amy@x.example 04 2026-04-01 08:00:00"}));
    EXPECT_EQ(find.lblHits->text(), "2 messages found.");
    const int arrival = find.hits().ColumnIndexOfKey("ArrivalTime");
    Q_EMIT find.gridHits->horizontalHeader()->sectionClicked(arrival);
    // Two clicks sort the hits by arrival in descending order, so 04 (April) comes before 01.
    Q_EMIT find.gridHits->horizontalHeader()->sectionClicked(arrival);
    EXPECT_EQ(listed(), (QStringList{"amy@x.example 04 2026-04-01 08:00:00", "amy@x.example 01 2026-03-10 09:00:00"}));

    // Every owner's messages are searched; the hit keeps its owner's address as stored.
    search("", "DAN");
    // The uppercase search "DAN" matches zoë's "dan", so the search covers more than the owner
    // listed in the main window.
    EXPECT_EQ(listed(), QStringList{"zoë@x.example 01 2026-03-05 10:00:00"});
    find.hits().setCurrentRow(1);
    find.cmdShow->click();
    // Show passes the owner exactly as stored, with its accent and letter case.
    EXPECT_EQ(chosen, (QStringList{"zoë@x.example", "ZZZZZZZZZZ01"}));

    search("", "nobody");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(find.lblHits->text(), "No message matches.");
    // With no hits there is nothing to hand over, so Show is disabled.
    EXPECT_FALSE(find.cmdShow->isEnabled());
}

// Playback: the audio is the restore's (part 1, beep, part 2), made without touching the work folders.
TEST_F(MessageTools, PlaybackPreparesTheRestoresAudioAndSaysWhenThereIsNoOutput)
{
    // Part 1 is mu-law and part 2 is 16-bit PCM, both mono at 8000 Hz, so preparing the audio must
    // decode two formats into one stream of samples.
    const int mulaw = SF_FORMAT_WAV | SF_FORMAT_ULAW;
    const QString part1 = t.dir.filePath("p1.wav"), part2 = t.dir.filePath("p2.wav");
    test::writeTone(part1, mulaw, 8000, 1, 1234, 500);
    test::writeTone(part2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 777, 900);
    const QString backup = t.dir.filePath("backup.tar");
    // The archive stores _b before _a, but the expected audio starts with part 1 (_a), so the
    // parts are ordered by name and not by where they sit in the tar.
    test::writeTar(backup, {{"audio/AAAAAAAAAA01_b.wav", test::readFile(part2)}, {"audio/AAAAAAAAAA01_a.wav", test::readFile(part1)}});
    t.ctx.BackupTarPath = backup;
    // What the documented procedures left in their work folders stays as it is.
    QDir().mkpath(t.appFolder() + "/TEMPMsgs");
    test::writeFile(t.appFolder() + "/TEMPMsgs/earlier.wav", "earlier");

    const PcmAudio audio = prepareMessageAudio(backupAudioSource(t.ctx), "AAAAAAAAAA01");
    std::vector<short> expected;
    // Expected audio: part 1, then beep.wav from the application folder, then part 2, with the
    // samples joined end to end.
    for (const QString& path : {part1, t.appFolder() + "/beep.wav", part2}) {
        const std::vector<short> samples = test::readSamples(path);
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(audio.rate, 8000);
    EXPECT_EQ(audio.samples, expected);
    // The earlier file remains the only one in TEMPMsgs, and no compound output file is written.
    EXPECT_EQ(QDir(t.appFolder() + "/TEMPMsgs").entryList(QDir::Files), QStringList{"earlier.wav"});
    EXPECT_FALSE(QFile::exists(t.appFolder() + "/CompoundMessageOutput.wav"));

    // An object id that has no audio in the backup yields no samples instead of an error.
    EXPECT_TRUE(prepareMessageAudio(backupAudioSource(t.ctx), "BBBBBBBBBB01").samples.empty());

    // The no-output dialog can only be reached on a machine that has no default audio output.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this machine has an audio output; the no-output path cannot be shown here";
    window.gridMessages().setCurrentRow(1);
    window.messageActions().playMessage();
    // Exactly one dialog is expected, telling the user that there is no audio output.
    ASSERT_EQ(t.dialogs.texts().size(), 1);
    EXPECT_TRUE(t.dialogs.texts()[0].startsWith("This computer has no audio output")) << t.dialogs.texts()[0].toStdString();
}

TEST_F(MessageTools, DayBoxesTakeATypedDayOpenAtTheNewestMessageAndGoBackToAny)
{
    // The window is shown so that focus, key presses and mouse clicks reach the day boxes.
    window.show();
    MessageFilterBar* bar = window.messageActions().filterBar();
    DayBox* from = bar->fromDay();
    DayBox* to = bar->toDay();
    from->setFocus();
    QTest::keyClicks(from, "2026-03-09");
    EXPECT_EQ(dayBound(from), QDate(2026, 3, 9));
    // With the lower bound at Mar 9, message 02 (Mar 2) is hidden, while 03 (Mar 9 23:59:59) stays
    // shown.
    EXPECT_EQ(shownIds(), (QStringList{"01", "03", "04"}));
    // Delete empties the box, which goes back to "any" and removes the bound.
    QTest::keyClick(from, Qt::Key_Delete);
    EXPECT_FALSE(dayBound(from).isValid());
    EXPECT_EQ(from->text(), "any");
    EXPECT_EQ(shownIds().size(), 4);

    // Typed over a day already set; the box's clear button goes back to "any".
    QTest::keyClicks(to, "2026-03-05");
    // Selecting all first makes the second date replace the first instead of being added to it.
    to->selectAll();
    QTest::keyClicks(to, "2026-03-02");
    EXPECT_EQ(dayBound(to), QDate(2026, 3, 2));
    // An upper bound of Mar 2 leaves only 02, whose date-only arrival counts as that day.
    EXPECT_EQ(shownIds(), QStringList{"02"});
    // Returns the visible clear button inside the box's line edit, or null while no such button is
    // visible.
    const auto clearButton = [](DayBox* box) -> QToolButton* {
        auto* text = box->findChild<QLineEdit*>();
        for (QToolButton* button : text->findChildren<QToolButton*>())
            if (button->isVisibleTo(text))
                return button;
        return nullptr;
    };
    ASSERT_NE(clearButton(to), nullptr);
    QTest::mouseClick(clearButton(to), Qt::LeftButton);
    EXPECT_FALSE(dayBound(to).isValid());
    EXPECT_EQ(shownIds().size(), 4);
    EXPECT_EQ(clearButton(to), nullptr); // nothing to clear while it says "any"

    // Emptied with the rest of the filter (the main window does so to show a found message).
    QTest::keyClicks(to, "2026-03-05");
    ASSERT_NE(clearButton(to), nullptr);
    bar->clear();
    EXPECT_EQ(to->text(), "any");
    EXPECT_EQ(clearButton(to), nullptr);

    // While it says "any" the calendar opens at the listed owner's newest message (Amy's: April).
    QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() - 6, from->height() / 2));
    // The click lands near the right edge of the box, which opens its calendar popup.
    ASSERT_TRUE(from->calendarWidget()->isVisible());
    EXPECT_EQ(from->calendarWidget()->yearShown(), 2026);
    // Amy's newest message arrives on 2026-04-01, so the calendar opens in April 2026.
    EXPECT_EQ(from->calendarWidget()->monthShown(), 4);
    EXPECT_FALSE(dayBound(from).isValid()); // opening it chose no day
    // The popup is hidden so that it does not outlive the test.
    from->calendarWidget()->window()->hide();
}

TEST_F(MessageTools, EscapeInTheFilterBoxClearsTheFilter)
{
    filter("lunch");
    ASSERT_EQ(shownIds(), QStringList{"02"});
    // Escape pressed in the text box clears it and removes the filter without a separate call to
    // apply.
    QTest::keyClick(window.messageActions().filterBar()->filterText(), Qt::Key_Escape);
    EXPECT_TRUE(window.messageActions().filterBar()->filterText()->text().isEmpty());
    EXPECT_EQ(shownIds().size(), 4);
}

TEST_F(MessageTools, TheFindWindowFitsItsColumnsStartsOverForAnotherBackupAndKeepsClearOfTheChosenRow)
{
    // The find window is created as a child of the main window, which is how findChild locates it.
    window.messageActions().findMessages();
    auto* find = window.findChild<frmFindMessages*>();
    ASSERT_NE(find, nullptr);
    find->resize(420, 320);
    find->txtFrom->setText("f@x");
    find->cmdFind->click();
    // "f@x" matches all five messages across both owners, and the header makes six rows.
    ASSERT_EQ(find->hits().RowCount(), 6);
    int widths = 0;
    for (int c = 0; c < find->gridHits->model()->columnCount(); ++c)
        if (!find->gridHits->isColumnHidden(c))
            widths += find->gridHits->columnWidth(c);
    // The visible columns fit within the viewport at this window size, so no horizontal scrolling
    // is needed.
    EXPECT_LE(widths, find->gridHits->viewport()->width());

    // The window is moved off the row the main window selects for it, and stays on the screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    find->move(available.topLeft());
    const QRect row(available.left(), available.top() + 40, 400, 20);
    // The window starts on top of the row's rectangle; keepClearOf must move it away while keeping
    // it inside the screen's available area.
    find->keepClearOf(row);
    EXPECT_FALSE(find->frameGeometry().intersects(row));
    EXPECT_TRUE(available.contains(find->frameGeometry()));
    const QRect elsewhere = find->frameGeometry();
    // A rectangle that the window does not cover leaves the window where it is.
    find->keepClearOf(QRect(elsewhere.right() + 50, elsewhere.top(), 10, 10)); // not covered: it stays
    EXPECT_EQ(find->frameGeometry(), elsewhere);

    // Another backup opened: no boxes filled, no hits of the one before; calendars at its newest day.
    window.form().rsUsers = SqliteDb(store).query("SELECT Alias, DisplayName, SMTPAddress FROM Users");
    // Refilling the owner list counts as opening another backup, and the open find window starts
    // over.
    window.FillSubscriberGrid();
    EXPECT_TRUE(find->txtFrom->text().isEmpty());
    // Only the header row remains.
    EXPECT_EQ(find->hits().RowCount(), 1);
    EXPECT_TRUE(find->lblHits->text().isEmpty());
    EXPECT_FALSE(find->cmdShow->isEnabled());
    QTest::mouseClick(find->dateSince, Qt::LeftButton, {}, QPoint(find->dateSince->width() - 6, find->dateSince->height() / 2));
    // The newest message in the store arrives in April, so the "since" calendar opens at that
    // month.
    EXPECT_EQ(find->dateSince->calendarWidget()->monthShown(), 4);
    find->dateSince->calendarWidget()->window()->hide();
    find->hide();
}

TEST(PlayTime, ShowsMinutesAndSeconds)
{
    EXPECT_EQ(playTimeText(0, 8000), "0:00");
    // 8000 * 61 + 7999 samples at 8000 Hz last 61.999 seconds and are shown as "1:01", so the
    // part-second is dropped.
    EXPECT_EQ(playTimeText(8000 * 61 + 7999, 8000), "1:01");
    // A rate of zero shows "0:00" instead of dividing by zero.
    EXPECT_EQ(playTimeText(100, 0), "0:00");
}

} // namespace
