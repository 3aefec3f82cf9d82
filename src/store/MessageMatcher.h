#pragma once
// The one rule by which find (across the store) and the message grid's filter decide whether a
// message matches what the user typed.

#include <QDate>
#include <QString>

namespace dw {

// What to look for; empty parts match everything. Text parts match anywhere in the value, without
// regard to letter case or accents; a caller number typed as a phone number matches on its digits
// alone ("555-0199" finds "5550199").
struct MessageCriteria {
    QString caller{};
    QString from{}; // sender address or name
    QString subject{};
    // Any of caller, sender address, sender name and subject (the grid's filter box).
    QString anyText{};
    QDate since{}; // arrival on or after this day
    QDate until{}; // arrival on or before this day

    bool isEmpty() const;
};

// The criteria as they are compared: text folded (platform/TextFolding.h), the digits of text typed
// as a phone number, days as "yyyy-MM-dd" (empty: no bound). An empty part matches everything.
struct FoldedCriteria {
    explicit FoldedCriteria(const MessageCriteria& criteria);

    QString caller;
    QString callerDigits;
    QString from;
    QString subject;
    QString any;
    QString anyDigits;
    QString since;
    QString until;
};

// The rule for values held in memory; the store applies the same rule to its folded copies
// (store/MessageSearch.h).
class MessageMatcher {
public:
    explicit MessageMatcher(const MessageCriteria& criteria);
    // arrivalTime: the stored "yyyy-MM-dd HH:mm:ss" text (its first ten characters are the day).
    bool matches(const QString& caller, const QString& fromAddress, const QString& fromName, const QString& subject,
                 const QString& arrivalTime) const;

private:
    bool callerMatches(const QString& caller, const QString& wanted, const QString& wantedDigits) const;

    FoldedCriteria m_c;
};

} // namespace dw
