#include "support/SqlQuote.h"

#include <gtest/gtest.h>

using dw::EscapeSQLQuotes;

TEST(EscapeSQLQuotes, EscapesAndRewritesTheCallersValue)
{
    struct Case {
        const char* value;
        const char* result;
        const char* variableAfter;
    } cases[] = {
        {"", "", ""},
        {"   ", "", "   "},            // blank: nothing, variable untouched
        {"abc", "abc", "abc"},
        {"a'b", "a''b", "a''b"},
        {"a''b", "a''b", "a''b"},       // escaped once already: unchanged
        {" a'b ", " a''b ", " a''b "},  // blanks kept
        {"O'Brien", "O''Brien", "O''Brien"},
        {"'''", "''''", "''''"},        // a run of three becomes four
        {"''''", "''''", "''''"},       // a run of four stays four
        {"'", "''", "''"},
        {"\t", "\t", "\t"},             // only spaces count as blank
    };
    for (const Case& c : cases) {
        QString variable = QString::fromUtf8(c.value);
        EXPECT_EQ(EscapeSQLQuotes(variable), QString::fromUtf8(c.result)) << c.value;
        EXPECT_EQ(variable, QString::fromUtf8(c.variableAfter)) << c.value;
    }
}
