/*
 * Checks MessageMatcher against one fixed message given as caller, sender address, sender name,
 * subject and arrival time text. Each case pairs criteria with whether they match: text is
 * compared without case or accents, a phone number by its digits, and a date range includes the
 * arrival day at both ends.
 */
#include "store/MessageMatcher.h"

#include <gtest/gtest.h>

using namespace dw;

namespace {

TEST(MessageMatcher, FoldsCaseAndAccentsAndReadsPhoneNumbersAsDigits)
{
    const struct {
        const char* name;
        MessageCriteria criteria;
        bool matches;
    } cases[] = {
        {"empty criteria", {}, true},
        {"any text finds the caller", {.anyText = "555 0199"}, true},
        {"any text finds the sender name", {.anyText = "ÅSA"}, true},
        {"any text finds the subject", {.anyText = "MEETING"}, true},
        {"letters and digits are not a phone number", {.anyText = "bob2"}, false},
        {"day before the range", {.since = QDate(2026, 3, 8)}, false},
        {"the arrival day itself is inside", {.since = QDate(2026, 3, 7), .until = QDate(2026, 3, 7)}, true},
        {"day after the range", {.until = QDate(2026, 3, 6)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageMatcher(c.criteria).matches("+1 555-0199", "asa@x.example", "Åsa Öberg", "Meeting moved",
                                                     "2026-03-07 09:38:50"),
                  c.matches);
    }
}

} // namespace
