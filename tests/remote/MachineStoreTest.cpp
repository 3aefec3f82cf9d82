/*
 * Checks MachineStore against a settings file in a fresh test directory. Keys are matched without
 * regard to case, and a parent key exists once a child does. String, binary and DWord values read
 * back only as the type they were written with, and the default comes back for a missing value or
 * another type. Any other type number raises error 1001. A store whose folder cannot be made
 * raises 1001 on CreateKey and silently drops writes.
 */
#include "TestContext.h"

#include "platform/ErrorReport.h"
#include "remote/MachineStore.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dw;

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Velvox\\Tessel\\");
// The integer form of the string type that SetValue and QueryValue take.
constexpr int kString = int(ValueType::String);

TEST(MachineStore, KeysAreCreatedOnceAndFoundWithoutRegardToCase)
{
    test::TestContext tc;
    const MachineStore store(tc.ctx.machineStoreFile);
    EXPECT_FALSE(store.KeyExists(kKey));
    // The first CreateKey returns false and the repeat returns true, even written in another case
    // and without the trailing backslash.
    EXPECT_FALSE(store.CreateKey(kKey));
    EXPECT_TRUE(store.CreateKey(QStringLiteral("software\\velvox\\tessel")));
    EXPECT_TRUE(store.KeyExists(QStringLiteral("SOFTWARE\\velvox"))); // a parent exists with its child
    // A prefix of a key's last part does not count as that key.
    EXPECT_FALSE(store.KeyExists(QStringLiteral("SOFTWARE\\Velvox\\Tess")));
}

TEST(MachineStore, ValuesReadBackAsWritten)
{
    test::TestContext tc;
    const MachineStore store(tc.ctx.machineStoreFile);
    // No key exists yet, so the write is dropped and the read below falls back to "dflt".
    store.SetValue(kKey, QStringLiteral("ServerName"), kString, QStringLiteral("lost")); // no key yet: nothing
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("ServerName"), kString, QStringLiteral("dflt")), QStringLiteral("dflt"));

    store.CreateKey(kKey);
    // The texts cover empty text, separators, quotes, backslashes, brackets and control, NUL and
    // high characters; the explicit length lets the embedded NUL through.
    const QString texts[] = {
        QString(), QStringLiteral("srvC;srvB;srvA"), QStringLiteral(" \"quoted\" \\ back\\slash = [x] "),
        QString::fromUtf16(u"line\nbreak\r\0nul\x01\x1f\x7f\x81\x9d end €", 25),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        store.SetValue(kKey, QStringLiteral("PWHash"), kString, text);
        // The value is read back under "pwhash", which shows that value names are matched without
        // regard to case.
        EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("pwhash"), kString, QStringLiteral("dflt")), text);
    }
    store.SetValue(kKey, QStringLiteral("Other"), kString, QStringLiteral(u"東"));
    // A character outside the ANSI code page reads back as "?".
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("Other"), kString, QString()), QStringLiteral("?"));
    store.SetValue(kKey, QStringLiteral("Bytes"), int(ValueType::Binary), QByteArray("\x00\xff", 2));
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("Bytes"), int(ValueType::Binary), QVariant()), QByteArray("\x00\xff", 2));
    store.SetValue(kKey, QStringLiteral("Count"), int(ValueType::DWord), 4000000000u);
    // 4000000000 is above the signed 32-bit range, so this shows the full unsigned DWord range is
    // kept.
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("Count"), int(ValueType::DWord), 0).toUInt(), 4000000000u);
    // Reading a value as another type than it was written gives the default.
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("Count"), kString, QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("Missing"), kString, QStringLiteral("dflt")), QStringLiteral("dflt"));

    try {
        // 7 names none of the value types used here, so QueryValue raises a failure instead of
        // returning the default.
        store.QueryValue(kKey, QStringLiteral("Count"), 7, QVariant());
        ADD_FAILURE() << "no error for type 7";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 1001);
        EXPECT_EQ(failure.description(), QStringLiteral("Unsupported value type"));
    }
}

TEST(MachineStore, UnwritableStoreRaises1001OnCreateAndIgnoresWrites)
{
    test::TestContext tc;
    // Tests run as root, so "cannot write" is a store whose folder would have to be a regular file.
    const QString blocker = tc.dir.filePath(QStringLiteral("not-a-folder"));
    // The regular file sits where the store's folder would have to be, so the folder cannot be
    // created.
    QFile(blocker).open(QIODevice::WriteOnly);
    const MachineStore store(blocker + QStringLiteral("/MachineSettings.ini"));
    try {
        store.CreateKey(kKey);
        ADD_FAILURE() << "the key was created";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 1001);
        EXPECT_EQ(failure.description(), QStringLiteral("Unable to create the registry key"));
    }
    // No failure is raised here, and the checks below show that nothing was stored.
    store.SetValue(kKey, QStringLiteral("ServerName"), kString, QStringLiteral("srv"));
    EXPECT_FALSE(store.KeyExists(kKey));
    EXPECT_EQ(store.QueryValue(kKey, QStringLiteral("ServerName"), kString, QString()), QString());
}

} // namespace
