#pragma once
// A scriptable stand-in for the server's directory database: records every statement with its bound
// values and answers from rules (first rule whose text occurs in the statement wins).

#include "platform/ErrorReport.h"
#include "remote/DirectoryConnection.h"

#include <QList>
#include <optional>

namespace dw::test {

class FakeDirectoryConnection : public DirectoryConnection {
public:
    struct Sent {
        QString statement;
        QVariantList params;
    };

    bool isOpen() const override { return open; }
    RecordSet query(const QString& statement, const QVariantList& params) override;

    // Rows for statements containing `contains`.
    void answer(const QString& contains, const QStringList& fieldNames, const QList<QVariantList>& rows,
                int fieldType = AdoType::VarWChar);
    // A driver error for statements containing `contains`.
    void fail(const QString& contains, int number, const QString& description);

    bool open = true;
    QList<Sent> sent;

private:
    struct Rule {
        QString contains;
        std::optional<RecordSet> rows;
        std::optional<Failure> failure;
    };
    QList<Rule> m_rules;
};

} // namespace dw::test
