#pragma once
// Messages of the store as rows of a grid (the main window's message grid, the hits of a find), each
// cell written as a load writes it: text cells with the value's own text form, the arrival time as a
// date-time, flag cells with the stored boolean as check state, the "Selected" column with its
// placeholder "xxx" and check state 0. Rows are read a page at a time as the grid shows them.

#include "shell/MessageFilter.h"
#include "platform/GridModel.h"
#include "store/MessageRows.h"
#include "store/StoredMessage.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace dw {

// The Messages fields a load writes as text, in that order; the flags follow.
inline constexpr const char* MessageTextKeys[] = {"MessageObjectID", "MessageID",     "FromAddress",
                                                  "FromDisplayName", "ToAddress",     "ToDisplayName",
                                                  "ArrivalTime",     "Subject",       "CallerANI"};
inline constexpr const char* MessageFlagKeys[] = {"Read", "SensitivityPrivate", "PriorityUrgent", "IsSecure"};
static_assert(std::ranges::all_of(MessageTextKeys, [](const char* key) {
    const StoredColumn* column = storedColumn(key);
    return column && column->kind != ColumnKind::Flag;
}));
static_assert(std::ranges::all_of(MessageFlagKeys, [](const char* key) {
    const StoredColumn* column = storedColumn(key);
    return column && column->kind == ColumnKind::Flag;
}));

// How one column of a grid is written from a Messages row.
struct CellRule {
    int column;
    int field;    // MessageGridRows::fieldOf the column's key; -1 for the "Selected" column
    bool checked; // check state from the field instead of text
    bool arrival; // the stored arrival time
};

class MessageGridRows : public GridRowSource, public MatchingRows {
public:
    MessageGridRows(std::unique_ptr<MessageRows> rows, std::vector<CellRule> rules, int columns);
    // The field of a Messages column among those read (MessageTextKeys, then MessageFlagKeys); -1
    // for any other key.
    static int fieldOf(const char* key);
    // A text column (the arrival time written as a date-time) showing the Messages field of that key.
    static CellRule textRule(int column, const char* key);

    int rowCount() const override;
    void read(const std::vector<int>& positions, const Take& take) override;
    void scan(const QList<int>& columns, const Take& take) override;
    std::vector<bool> matching(const MessageCriteria& criteria) override;

private:
    GridRowCells cells(const QVariantList& values, const std::vector<CellRule>& rules) const;

    std::unique_ptr<MessageRows> m_rows;
    QStringList m_fields;
    std::vector<CellRule> m_rules;
    int m_columns;
};

} // namespace dw
