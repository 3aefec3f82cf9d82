// The take into the library alongside the import, against the take from the finished store: the same
// catalog whatever the backups; a store that did not keep the rows handed over is taken from the store;
// a take never finished leaves nothing. And the identity of a row hashed as it is bound, against the
// same row hashed as the store keeps it, for every row of every corpus at hand.

#include "LibrarySeries.h"

#include "import/DumpReader.h"
#include "import/MessageParser.h"
#include "library/CatalogSchema.h"
#include "library/ConcurrentTake.h"
#include "store/MessageStore.h"

#include <QBuffer>
#include <QDirIterator>

namespace dw::test {
namespace {

// A catalog's content in a form that compares across catalogs: the versions by hash with their values,
// the search rows by owner, the runs, the entries (their import time aside) and their owners.
QStringList catalogContent(const QString& path)
{
    SqliteDb db(path);
    QStringList lines;
    const QStringList queries = {
        QStringLiteral("SELECT ContentHash, %1 FROM Messages ORDER BY ContentHash").arg(messageColumnList()),
        QStringLiteral("SELECT o.OwnerKey, s.Arrival, m.ContentHash, s.Fields FROM MessageSearch AS s"
                       " JOIN MessageOwners AS o ON o.OwnerId = s.OwnerId JOIN Messages AS m ON m.rowid = s.MessageRowId ORDER BY 1, 2, 3"),
        QStringLiteral("SELECT m.ContentHash, p.FirstBackup, p.LastBackup FROM Presence AS p"
                       " JOIN Messages AS m ON m.rowid = p.MessageRowId ORDER BY 1, 2"),
        QStringLiteral("SELECT BackupId, Path, Size, Modified, NewestArrival, Owners, Messages, RecordsRead, Complete FROM Backups ORDER BY 1"),
        QStringLiteral("SELECT BackupId, Alias, DisplayName, SMTPAddress, SMTPAddressKey FROM BackupUsers ORDER BY rowid")};
    for (const QString& query : queries) {
        lines << query.left(40);
        db.eachRow(query, {}, [&](const SqliteStatement& row) {
            QStringList values;
            for (int i = 0; i < row.columnCount(); ++i)
                values << row.column(i).toString();
            lines << values.join(QLatin1Char('|'));
        });
    }
    return lines;
}

class ConcurrentTakeTest : public LibraryTest {
protected:
    QString store() const { return t.ctx.folders().messageStore(QStringLiteral("backup.tar")); }
    QString other(const char* name) const { return t.dir.filePath(QLatin1String(name)); }
    void import(const QString& path)
    {
        const CliRun imported = cli({QStringLiteral("import"), path});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
        ASSERT_FALSE(imported.err.contains(QStringLiteral("backup library"))) << imported.err.toStdString();
    }
};

TEST_F(ConcurrentTakeTest, GivesTheCatalogOfTheTakeFromTheStore)
{
    // Three nights, then the second again with other messages at its path (its versions change under
    // its number), then the first again unchanged; each import taken alongside into the library, and
    // the store it left taken afterwards into a catalog of its own.
    const QList<std::pair<int, int>> imports = {{0, 1}, {1, 1}, {2, 1}, {1, 5}, {0, 1}};
    BackupLibrary classic(other("classic.db"));
    for (const auto& [night, seed] : imports) {
        const QString path = series.write(night, seed);
        import(path);
        classic.take(path, store());
        EXPECT_EQ(catalogContent(catalog()), catalogContent(other("classic.db"))) << "night " << night << ", seed " << seed;
    }
}

TEST_F(ConcurrentTakeTest, RowsTheStoreDoesNotHoldAreTakenFromTheStore)
{
    const QString path = series.write(0);
    import(path);
    BackupLibrary(other("classic.db")).take(path, store());
    // A row handed over that the store lost (as a batch it could not write), and none handed over.
    StoredMessage lost;
    lost.ToAddress = QStringLiteral("lost@corp.example");
    lost.MessageObjectID = QStringLiteral("0000000099LOST");
    for (const int handed : {1, 0}) {
        const QString catalogPath = other(handed ? "lost.db" : "none.db");
        ConcurrentTake take(catalogPath, path);
        if (handed)
            take.rowStored(1, columnValues(lost));
        EXPECT_EQ(take.finish(store()), 1);
        EXPECT_EQ(catalogContent(catalogPath), catalogContent(other("classic.db")));
    }
}

TEST_F(ConcurrentTakeTest, ATakeNotFinishedLeavesNothing)
{
    const QString path = series.write(0);
    import(path);
    {
        ConcurrentTake take(other("abandoned.db"), path);
        RecordSet rows = SqliteDb(store()).query(QStringLiteral("SELECT rowid AS StoreRowId, * FROM Messages ORDER BY rowid"));
        for (bool any = rows.moveFirst(); any && !rows.eof(); rows.moveNext())
            take.rowStored(rows.value(0).toLongLong(), columnValues(storedMessageAt(rows)));
    }
    SqliteDb abandoned(other("abandoned.db"));
    EXPECT_EQ(abandoned.query(QStringLiteral("SELECT (SELECT count(*) FROM Backups) + (SELECT count(*) FROM Messages)"
                                             " + (SELECT count(*) FROM Presence)")).value(0).toInt(), 0);
}

// Every row the import makes of the dump's message texts.
void addRowsOfDump(const QByteArray& dump, std::vector<StoredMessage>& rows)
{
    QByteArray bytes = dump;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    readBodyPartDump(buffer, [&](QByteArrayView text) {
        if (std::optional<StoredMessage> row = messageRow(text, QTimeZone("Europe/Berlin")))
            rows.push_back(*row);
        return true;
    }, nullptr);
}

TEST_F(ConcurrentTakeTest, ARowHashesAsBoundAsItDoesAsStored)
{
    std::vector<StoredMessage> rows;
    // Values at the edges of how they are stored.
    const QList<QString> texts = {QString(), QStringLiteral(""), QStringLiteral("Zoë Müller"), QString(QChar(0xD800)),
                                  QString::fromUtf8("nul\0inside", 10), QStringLiteral("😀 +1 (555) 0199"),
                                  QStringLiteral("12345"), QStringLiteral("2026-01-12 10:00:00")};
    const QList<QDateTime> times = {QDateTime(), QDateTime(QDate(999, 12, 31), QTime(23, 59, 59)),
                                    QDateTime(QDate(1601, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 29), QTime(2, 30))};
    for (int i = 0; i < texts.size() * times.size(); ++i) {
        StoredMessage m;
        const QString& text = texts[i % texts.size()];
        m.ToAlias = m.ToDisplayName = m.FromAddress = m.FromDisplayName = m.MessageID = m.CallerANI = m.Subject = text;
        m.ToAddress = QStringLiteral("owner%1@corp.example").arg(i % 3);
        m.MessageObjectID = text;
        m.ArrivalTime = times[i / texts.size()];
        m.Read = m.IsSecure = i % 2;
        m.PriorityUrgent = m.SensitivityPrivate = i % 3 == 0;
        rows.push_back(m);
    }
    // The rows of a generated backup, of the fuzz corpus and of its seeds.
    const QString tar = other("sample.tar");
    ASSERT_EQ(runAppTool(QStringLiteral("make-sample-backup"), {QStringLiteral("--messages"), QStringLiteral("200"),
                                                                QStringLiteral("--audio-kb"), QStringLiteral("0"), tar})
                  .exitCode, 0);
    import(tar);
    SqliteDb sample(t.ctx.folders().messageStore(QStringLiteral("sample.tar")));
    RecordSet sampleRows = sample.query(QStringLiteral("SELECT * FROM Messages ORDER BY rowid"));
    for (bool any = sampleRows.moveFirst(); any && !sampleRows.eof(); sampleRows.moveNext())
        rows.push_back(storedMessageAt(sampleRows));
    for (const char* folder : {"fuzz/seeds", "fuzz/corpus"}) {
        QDirIterator it(QStringLiteral(DW_SOURCE_DIR "/") + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            addRowsOfDump(file.readAll(), rows);
        }
    }
    ASSERT_GT(rows.size(), 1000u);

    QStringList problems;
    ASSERT_TRUE(StartNewMessageFile(t.ctx, QStringLiteral("hashed.tar"), problems));
    {
        MessageStoreWriter writer(t.ctx.MessageStoreConnectString);
        for (const StoredMessage& m : rows)
            writer.addMessage(m);
    }
    BackupLibrary made(other("hashes.db"));
    SqliteDb catalogDb(other("hashes.db"));
    prepareCatalog(catalogDb, other("hashes.db"));
    catalogDb.run(QStringLiteral("ATTACH DATABASE ? AS stored"), {t.ctx.MessageStoreConnectString});
    std::size_t i = 0;
    catalogDb.eachRow(QStringLiteral("SELECT rowid, dw_content_hash(%1) FROM stored.Messages ORDER BY rowid").arg(messageColumnList()),
                      {}, [&](const SqliteStatement& stored) {
        ASSERT_LT(i, rows.size());
        EXPECT_EQ(stored.integer(0), qint64(i + 1));
        EXPECT_EQ(stored.integer(1), versionHashOf(columnValues(rows[i]))) << "row " << i << ": " << rows[i].Subject.toStdString();
        ++i;
    });
    EXPECT_EQ(i, rows.size());
}

} // namespace
} // namespace dw::test
