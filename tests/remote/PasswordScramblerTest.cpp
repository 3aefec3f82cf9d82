/*
 * Pins ScramblePassword and UnscramblePassword. It checks fixed outputs for key 19437 and one for
 * key 1, and that random ANSI text round-trips at unchanged length. It also checks that scrambled
 * text reaches every byte value and that salting adds four characters. The key is read from a
 * setting that defaults to 19437. The ANSI conversions, which every comparison here goes through,
 * are checked to keep all 256 byte values.
 */
#include "TestContext.h"

#include "platform/AnsiCodePage.h"
#include "remote/PasswordScrambler.h"

#include <QRandomGenerator>
#include <QSettings>

#include <gtest/gtest.h>

using namespace dw;

namespace {

TEST(PasswordScrambler, FixedVectors)
{
    const struct {
        QString plain;
        QByteArray scrambledHex;
    } cases[] = {
        {QString(), ""},
        {QStringLiteral("x"), "78"}, // nothing to mix in a single character
        {QStringLiteral("ab"), "c94e"},
        {QStringLiteral("abc"), "1da296"},
        {QStringLiteral("secret"), "31be30bb49f1"},
        {QStringLiteral("P@ssw0rd!"), "7549acf11a8a7e3535"},
        {QStringLiteral(u"été €"), "f52c20f008"}, // ANSI codes e9 74 e9 20 80
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain.toStdString());
        const QString scrambled = ScramblePassword(c.plain, 19437, false);
        // The scrambled text is compared as its ANSI bytes, since it may hold control characters.
        EXPECT_EQ(toAnsi(scrambled).toHex(), c.scrambledHex);
        EXPECT_EQ(UnscramblePassword(scrambled, 19437, false), c.plain);
    }
    // The same password with key 1 gives other bytes, so the key enters the result.
    EXPECT_EQ(toAnsi(ScramblePassword(QStringLiteral("secret"), 1, false)).toHex(), "89844264b35d");
}

TEST(PasswordScrambler, RoundTripsEveryAnsiTextAndUsesTheWholeByteRange)
{
    auto* random = QRandomGenerator::global();
    QByteArray seen(256, '\0');
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 1 to 23, because bounded excludes its upper end.
        QByteArray bytes(random->bounded(1, 24), '\0');
        for (char& b : bytes)
            b = char(random->bounded(256));
        const QString plain = fromAnsi(bytes);
        const QString scrambled = ScramblePassword(plain, 19437, false);
        // Without salt the scrambled text is exactly as long as the plain text.
        ASSERT_EQ(scrambled.size(), plain.size());
        ASSERT_EQ(UnscramblePassword(scrambled, 19437, false), plain) << bytes.toHex().constData();
        for (char b : toAnsi(scrambled))
            seen[static_cast<unsigned char>(b)] = 1;
    }
    // Over 2000 rounds the scrambled bytes must reach all 256 values.
    EXPECT_EQ(seen.count('\1'), 256); // control characters and NUL included
}

TEST(PasswordScrambler, SaltedTextCarriesFourSaltCharactersAndComesBack)
{
    const QString scrambled = ScramblePassword(QStringLiteral("secret"), 19437, true);
    // Six characters of "secret" plus four salt characters make 10.
    EXPECT_EQ(scrambled.size(), 10);
    EXPECT_EQ(UnscramblePassword(scrambled, 19437, true), QStringLiteral("secret"));
}

TEST(PasswordScrambler, KeyIsASettingWith19437AsDefault)
{
    test::TestContext tc;
    EXPECT_EQ(passwordScrambleKey(tc.ctx), 19437);
    // Sets the setting at this path; passwordScrambleKey then returns 1.
    tc.ctx.settings()->setValue(QStringLiteral("ApplicationSettings/PasswordScrambleKey"), 1);
    EXPECT_EQ(passwordScrambleKey(tc.ctx), 1);
}

TEST(AnsiCodePage, EveryByteSurvivesTheWayThroughText)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    // Bytes 0x80 and 0x9f map to the euro sign and Ÿ.
    EXPECT_EQ(fromAnsi("\x80\x9f"), QStringLiteral(u"€Ÿ"));
    // A character with no ANSI byte becomes "?", while the euro sign maps back to 0x80.
    EXPECT_EQ(toAnsi(QStringLiteral(u"a東€")), QByteArray("a?\x80"));
    // 0x81 has no character and stays U+0081, so the round trip of all bytes above still holds.
    EXPECT_EQ(fromAnsi(QByteArray("\x81", 1)), QString(QChar(0x81)));
}

} // namespace
