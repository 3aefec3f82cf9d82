#pragma once
// The one rule by which find (across the store) and the message grid's filter decide whether a
// message matches what the user typed.

#include <QByteArray>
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

// The rule, on a message's searched text (searchFieldsUtf8, platform/TextFolding.h): the criteria's
// text folded the same way, the digits of text typed as a phone number, days as "yyyy-MM-dd". The
// store searches its folded copies with it (store/MessageSearch.h); rows held in memory are folded
// when they are matched.
class MessageMatcher {
public:
    explicit MessageMatcher(const MessageCriteria& criteria);
    // arrivalTime: the stored "yyyy-MM-dd HH:mm:ss" text (its first ten characters are the day).
    bool matches(const QString& caller, const QString& fromAddress, const QString& fromName, const QString& subject,
                 const QString& arrivalTime) const;
    // The text parts of the criteria alone, on a message's searched text.
    bool fieldsMatch(const char* fields, size_t size) const;
    bool hasText() const;
    // The days' bounds, "yyyy-MM-dd"; empty for none.
    const QString& since() const { return m_since; }
    const QString& until() const { return m_until; }

private:
    QByteArray m_caller;
    QByteArray m_callerDigits;
    QByteArray m_from;
    QByteArray m_subject;
    QByteArray m_any;
    QByteArray m_anyDigits;
    QString m_since;
    QString m_until;
};

} // namespace dw
