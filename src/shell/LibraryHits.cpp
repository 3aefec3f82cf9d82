/*
 * Fills the find window's list from a find across every backup of the library. Five columns are
 * added after the list's own for the backup count and the first and last backup. fillLibraryHits
 * maps each grid column by its key to a field position of the find's rows, through acrossFields,
 * and leaves columns without a matching field empty. showLibraryHitColumns never shows the two
 * entries marked hidden, whatever it is asked.
 */
#include "shell/LibraryHits.h"

#include "library/BackupLibrary.h"
#include "platform/AppContext.h"
#include "shell/TableGrid.h"
#include "store/StoredMessage.h"

#include <QDateTime>
#include <QDir>

namespace dw {

namespace {

// The keys name both the grid columns and the fields of findAcross's rows; hidden marks columns
// that stay hidden even when the others are shown.
const struct {
    const char* key;
    const char* caption;
    bool hidden;
} LibraryHitColumns[] = {
    {"Backups", "Backups", false},         {"First", "First backup", false}, {"Last", "Last backup", false},
    {"FirstNumber", "FirstNumber", true}, {"LastNumber", "LastNumber", true},
};

// A row of findAcross: the owner, the Messages columns, then the columns above in that order.
QStringList acrossFields()
{
    // A field's index in this list is its column number in the row: Owner is 0, the Messages
    // columns follow from 1, and the library columns come last.
    QStringList fields{QStringLiteral("Owner")};
    for (const StoredColumn& column : StoredColumns)
        fields << QLatin1String(column.name);
    for (const auto& column : LibraryHitColumns)
        fields << QLatin1String(column.key);
    return fields;
}

bool isLibraryColumn(const QString& key)
{
    for (const auto& column : LibraryHitColumns)
        if (key == QLatin1String(column.key))
            return true;
    return false;
}

} // namespace

void addLibraryHitColumns(TableGrid& hits)
{
    int c = hits.ColumnCount();
    hits.setColumnCount(c + int(std::size(LibraryHitColumns)));
    for (const auto& column : LibraryHitColumns) {
        hits.setCellProperty(Grid::CellText, 0, c, QLatin1String(column.caption));
        hits.setColumnKey(c, QLatin1String(column.key));
        // Added hidden; showLibraryHitColumns shows them when a find spans the library.
        hits.setColumnHidden(c, true);
        ++c;
    }
}

void showLibraryHitColumns(TableGrid& hits, bool shown)
{
    for (const auto& column : LibraryHitColumns)
        hits.setColumnHidden(hits.ColumnIndexOfKey(QLatin1String(column.key)), column.hidden || !shown);
}

int fillLibraryHits(TableGrid& hits, const AppContext& ctx, const MessageCriteria& criteria)
{
    const QStringList fields = acrossFields();
    std::vector<int> fieldOfColumn;
    // indexOf gives -1 for a key with no field, and the fill skips that column.
    for (int c = 0; c < hits.ColumnCount(); ++c)
        fieldOfColumn.push_back(int(fields.indexOf(hits.ColumnKey(c))));
    const int arrival = int(fields.indexOf(QStringLiteral("ArrivalTime")));
    // Clears earlier hits, keeping only the caption row.
    hits.setRowCount(1);
    BackupLibrary(BackupLibrary::catalogPath(ctx.folders())).findAcross(criteria, [&](const SqliteStatement& row) {
        hits.AppendRow(QString());
        const int at = hits.RowCount() - 1;
        for (int c = 0; c < hits.ColumnCount(); ++c) {
            const int field = fieldOfColumn[size_t(c)];
            if (field < 0)
                continue;
            QVariant value = row.column(field);
            // An arrival time that comes as text is parsed in the "yyyy-MM-dd HH:mm:ss" form, so
            // the cell holds a date-time rather than a string.
            if (field == arrival && value.typeId() != QMetaType::QDateTime)
                value = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (isLibraryColumn(hits.ColumnKey(c)) && value.typeId() == QMetaType::QString)
                value = QDir::toNativeSeparators(value.toString());
            hits.setCellProperty(Grid::CellText, at, c, value);
        }
    });
    // The count leaves out the caption row.
    return hits.RowCount() - 1;
}

} // namespace dw
