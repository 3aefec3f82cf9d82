#include "platform/TextFolding.h"

#include <gtest/gtest.h>

using namespace dw;

// The folds of UTF-8 text (ASCII text takes a road of its own) agree with the folds of the same text as
// QString, which the searches apply to what a user types.
TEST(TextFolding, TheUtf8FoldsAgreeWithTheTextFolds)
{
    const QByteArray samples[] = {"",
                                  "Voice message from 5551310716",
                                  "MiXeD Case @ Corp.Example",
                                  QByteArray("tab\there, line\r\nend, escape \x1b, del \x7f", 37),
                                  "+1 (555) 010-0199 ext. 7",
                                  "Zoë Müller",
                                  "ÅNGSTRÖM ﬁle ① ١٢٣"};
    for (const QByteArray& text : samples) {
        SCOPED_TRACE(text.toStdString());
        const QString asText = QString::fromUtf8(text);
        EXPECT_EQ(foldForMatchUtf8(text), foldForMatch(asText).toUtf8());
        EXPECT_EQ(foldCaseUtf8(text), foldCase(asText).toUtf8());
        const QByteArray sep(1, SearchFieldSeparator);
        EXPECT_EQ(searchFieldsUtf8(text, "Ann@Corp.Example", text, "Subject " + text),
                  foldForMatch(asText).toUtf8() + sep + digitsOf(asText).toUtf8() + sep + "ann@corp.example" + sep
                      + foldForMatch(asText).toUtf8() + sep + foldForMatch("Subject " + asText).toUtf8());
    }
}
