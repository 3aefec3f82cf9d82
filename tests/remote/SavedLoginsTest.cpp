/*
 * Drives the login dialog through LoginFixture to check how logins are remembered. The machine
 * store holds machine-wide values: ServerList, ServerName, Port and PWHash. The saved-login SQLite
 * store holds one row per server and workstation user. Form_Activate and txtServer_Click fill the
 * boxes from these. Rows come either from saveRow, after a first openDialog has made the store, or
 * from a real logIn. Further tests cover file permissions, an unwritable machine store, and
 * outdated or missing templates. The last test checks where the workstation's user and computer
 * names come from.
 */
#include "LoginFixture.h"

#include "remote/PasswordScrambler.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QTimeZone>

#include <pwd.h>
#include <unistd.h>

using namespace dw;
using namespace dw::test;

namespace {

using SavedLogins = LoginFixture;

// A snapshot of the four boxes, compared as a whole so a failure prints them all.
struct Boxes {
    QString server, port, login, password;
    bool operator==(const Boxes&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Boxes& b)
{
    return os << '[' << b.server.toStdString() << '|' << b.port.toStdString() << '|' << b.login.toStdString() << '|'
              << b.password.toStdString() << ']';
}
Boxes boxesOf(const frmRemoteConnection& d)
{
    return {d.txtServer->currentText(), d.txtPort->text(), d.txtLogin->text(), d.txtPassword->text()};
}

// A saved row as an earlier connect left it.
void saveRow(const QString& store, const QString& user, const QString& server, const QString& login,
             const QString& password, const QDateTime& when)
{
    // Columns go in the store's order: server, user, login, port, password, then the time. The
    // port is "2053" plus the server's last character, so "srv1" gets "20531". The password is
    // scrambled with the default key 19437 and no salt.
    SqliteDb(store).run(QStringLiteral("INSERT INTO Servers VALUES (?, ?, ?, ?, ?, ?)"),
                        {server, user, login, QStringLiteral("2053%1").arg(server.right(1)),
                         ScramblePassword(password, 19437, false), when});
}

TEST_F(SavedLogins, FirstStartShowsEmptyBoxesAndTheDefaultPort)
{
    auto d = openDialog();
    // Without saved data, only the port box is filled, with 20532.
    EXPECT_EQ(boxesOf(*d), (Boxes{QString(), QStringLiteral("20532"), QString(), QString()}));
    EXPECT_EQ(d->txtServer->count(), 0);
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
    // The store is created by copying the template during activation.
    EXPECT_TRUE(QFile::exists(serverInfoPath())); // copied from the template
}

TEST_F(SavedLogins, RegistryListOffersElementsLongerThanOneCharacter)
{
    const struct {
        const char* list;
        QStringList offered;
    } cases[] = {
        {"srvB;srvA", {QStringLiteral("srvB"), QStringLiteral("srvA")}},
        {"srvB;x;;srvA", {QStringLiteral("srvB"), QStringLiteral("srvA")}},
        {"x", {}},
        {"ab", {QStringLiteral("ab")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Each case overwrites the same three values, so the earlier case's list does not carry
        // over.
        setRegistry({{QStringLiteral("ServerList"), QLatin1String(c.list)},
                     {QStringLiteral("ServerName"), QStringLiteral("srvA")},
                     {QStringLiteral("Port"), QStringLiteral("1234")}});
        auto d = openDialog();
        EXPECT_EQ(listed(*d), c.offered);
        // Login and password are not read from the registry.
        EXPECT_EQ(boxesOf(*d), (Boxes{QStringLiteral("srvA"), QStringLiteral("1234"), QString(), QString()}));
    }
}

TEST_F(SavedLogins, SavedRowsOfThisUserReplaceTheRegistryListNewestFirst)
{
    setRegistry({{QStringLiteral("ServerList"), QStringLiteral("regA;regB")}, {QStringLiteral("ServerName"), QStringLiteral("regA")}});
    // The first activation copies the template, giving saveRow a Servers table to insert into.
    openDialog(); // makes the store
    // Sorted by time, alice's rows run srv2 (February), srv1 (January), srv4 (December 2025);
    // bob's srv3 is left out even though it is newest.
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    saveRow(serverInfoPath(), QStringLiteral("alice"), QStringLiteral("srv1"), QStringLiteral("a1"), QStringLiteral("pw1"),
            QDateTime(QDate(2026, 1, 1), QTime(9, 0), zone));
    saveRow(serverInfoPath(), QStringLiteral("alice"), QStringLiteral("srv2"), QStringLiteral("a2"), QStringLiteral("pw2"),
            QDateTime(QDate(2026, 2, 1), QTime(9, 0), zone));
    saveRow(serverInfoPath(), QStringLiteral("bob"), QStringLiteral("srv3"), QStringLiteral("b3"), QStringLiteral("pw3"),
            QDateTime(QDate(2026, 3, 1), QTime(9, 0), zone));
    saveRow(serverInfoPath(), QStringLiteral("alice"), QStringLiteral("srv4"), QStringLiteral("a4"), QStringLiteral("pw4"),
            QDateTime(QDate(2025, 12, 31), QTime(23, 0), zone));

    auto d = openDialog();
    EXPECT_EQ(listed(*d), (QStringList{QStringLiteral("srv2"), QStringLiteral("srv1"), QStringLiteral("srv4")}));
    // The newest of alice's rows fills all four boxes; its port, from saveRow, is also "20532".
    EXPECT_EQ(boxesOf(*d), (Boxes{QStringLiteral("srv2"), QStringLiteral("20532"), QStringLiteral("a2"), QStringLiteral("pw2")}));

    d->txtServer_Click(QStringLiteral("srv4")); // the user picks another entry
    EXPECT_EQ(boxesOf(*d).password, QStringLiteral("pw4"));
    EXPECT_EQ(boxesOf(*d).login, QStringLiteral("a4"));
    // srv3 has no row for alice, so the boxes keep what srv4 put in them.
    d->txtServer_Click(QStringLiteral("srv3")); // bob's: nothing of it shows
    EXPECT_EQ(boxesOf(*d).login, QStringLiteral("a4"));
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

TEST_F(SavedLogins, SecondUserSeesTheMachineWideValuesButNoneOfTheFirstUsersRows)
{
    // Alice's connect writes the machine-wide values and her own row.
    ASSERT_TRUE(logIn(QStringLiteral("voice1"), QStringLiteral("20533"), QStringLiteral("admin"), QStringLiteral("pw")));
    asUser(QStringLiteral("bob"));
    auto d = openDialog();
    // Bob has no rows, so the list and the server and port come from the machine store, and the
    // login and password stay empty.
    EXPECT_EQ(listed(*d), QStringList{QStringLiteral("voice1")}); // from the registry list
    EXPECT_EQ(boxesOf(*d), (Boxes{QStringLiteral("voice1"), QStringLiteral("20533"), QString(), QString()}));

    type(*d, QStringLiteral("voice1"), QStringLiteral("20533"), QStringLiteral("bobadmin"), QStringLiteral("bobpw"));
    d->cmdConnect_Click();
    const QStringList rows = savedRows();
    ASSERT_EQ(rows.size(), 2);
    // Both rows share the server but differ in user, in the order they were saved.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("voice1|alice|admin|")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("voice1|bob|bobadmin|")));

    asUser(QStringLiteral("alice"));
    // Alice still gets her own login back after bob's connect.
    EXPECT_EQ(boxesOf(*openDialog()).login, QStringLiteral("admin"));
}

TEST_F(SavedLogins, ServerListGrowsNewestFirstAndOnlyWithServersNotAlreadyContained)
{
    // A server is put at the front of the list only when no element already contains it, with
    // letter case ignored. ServerName always takes the server as typed.
    const struct {
        const char* server;
        const char* listAfter;
    } steps[] = {
        {"srv2", "srv2"},
        {"srv3", "srv3;srv2"},
        {"srv", "srv3;srv2"},   // contained in srv3
        {"SRV2", "srv3;srv2"},  // without regard to case
        {"voice", "voice;srv3;srv2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.server);
        ASSERT_TRUE(logIn(QLatin1String(step.server)));
        EXPECT_EQ(registryValue(QStringLiteral("ServerList")), QLatin1String(step.listAfter));
        EXPECT_EQ(registryValue(QStringLiteral("ServerName")), QLatin1String(step.server));
    }
    // One row per server and user: logging in again updates the row.
    ASSERT_TRUE(logIn(QStringLiteral("srv2"), QStringLiteral("1111")));
    // Four rows remain: srv2, srv3, srv and voice, since SRV2 matched srv2.
    EXPECT_EQ(savedRows().filter(QStringLiteral("srv2|alice|admin|1111|")).size(), 1);
    // SRV2 is srv2 (letter case ignored, as in the server list): srv2, srv3, srv and voice.
    EXPECT_EQ(savedRows().size(), 4);
}

TEST_F(SavedLogins, ShortPasswordsAndQuotedServerNamesAreStoredAsDocumented)
{
    ASSERT_TRUE(logIn(QStringLiteral("o'brien"), QStringLiteral("20532"), QStringLiteral("admin"), QStringLiteral("x")));
    // The row keeps the quote doubled, and the one-character password stays as "x" because
    // scrambling leaves a single character unchanged.
    EXPECT_EQ(savedRows(), QStringList{QStringLiteral("o''brien|alice|admin|20532|x")});
    // The machine store keeps the name with its single quote.
    EXPECT_EQ(registryValue(QStringLiteral("ServerName")), QStringLiteral("o'brien"));
    EXPECT_EQ(registryValue(QStringLiteral("PWHash")), QStringLiteral("x"));
}

TEST_F(SavedLogins, AServerIsFoundAgainWithAQuoteInItsNameAndInAnyLetterCase)
{
    ASSERT_TRUE(logIn(QStringLiteral("o'brien"), QStringLiteral("20541"), QStringLiteral("admin"), QStringLiteral("pw1")));
    ASSERT_TRUE(logIn(QStringLiteral("o'brien"), QStringLiteral("20542"), QStringLiteral("admin"), QStringLiteral("pw2")));
    ASSERT_TRUE(logIn(QStringLiteral("srv1"), QStringLiteral("20551"), QStringLiteral("admin"), QStringLiteral("pw3")));
    ASSERT_TRUE(logIn(QStringLiteral("SRV1"), QStringLiteral("20552"), QStringLiteral("root"), QStringLiteral("pw4")));
    // One row per server, updated by each connect; the name stays as first stored.
    EXPECT_EQ(savedRows(), (QStringList{"o''brien|alice|admin|20542|" + ScramblePassword(QStringLiteral("pw2"), 19437, false),
                                        "srv1|alice|root|20552|" + ScramblePassword(QStringLiteral("pw4"), 19437, false)}));

    // Picking either from the list, or typing it in another case, fills its login.
    auto d = openDialog();
    // The doubled-quote form, as stored in the row, finds the row.
    d->txtServer_Click(QStringLiteral("o''brien"));
    EXPECT_EQ(boxesOf(*d).port, QStringLiteral("20542"));
    EXPECT_EQ(boxesOf(*d).password, QStringLiteral("pw2"));
    // Typing the name in another letter case still finds srv1's row.
    d->txtServer_Click(QStringLiteral("Srv1"));
    EXPECT_EQ(boxesOf(*d).login, QStringLiteral("root"));
    EXPECT_EQ(boxesOf(*d).password, QStringLiteral("pw4"));
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

TEST_F(SavedLogins, FilesHoldingAScrambledPasswordAreTheOwnersAlone)
{
    const auto mode = [](const QString& path) {
        // Keeps only the owner, group and other bits, dropping the current-user bits
        // QFile::permissions also reports.
        return QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                           | QFile::WriteOther | QFile::ExeOther);
    };
    const QFile::Permissions ownerRw = QFile::ReadOwner | QFile::WriteOwner;
    const QString machineFile = tc.ctx.machineStoreFile;

    // Made by the first save.
    ASSERT_TRUE(logIn(QStringLiteral("voice1")));
    // The first save creates both files readable and writable by the owner only.
    EXPECT_EQ(mode(serverInfoPath()), ownerRw);
    EXPECT_EQ(mode(machineFile), ownerRw);

    // Tightened when written again; never widened.
    const struct {
        const char* name;
        QFile::Permissions before;
        QFile::Permissions after;
    } cases[] = {
        {"readable by everyone", ownerRw | QFile::ReadGroup | QFile::ReadOther, ownerRw},
        {"writable by the group", ownerRw | QFile::ReadGroup | QFile::WriteGroup, ownerRw},
        {"made read-only", QFile::ReadOwner, QFile::ReadOwner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& file : {serverInfoPath(), machineFile})
            ASSERT_TRUE(QFile::setPermissions(file, c.before));
        // The password differs in each case, so each login changes the stored row.
        ASSERT_TRUE(logIn(QStringLiteral("voice1"), QStringLiteral("20533"), QStringLiteral("admin"), QLatin1String(c.name)));
        EXPECT_EQ(mode(serverInfoPath()), c.after);
        EXPECT_EQ(mode(machineFile), c.after);
        EXPECT_EQ(registryValue(QStringLiteral("Port")), QStringLiteral("20533"));
    }
}

TEST_F(SavedLogins, UnwritableMachineStoreReports1001PerMissingKeyAndStillSavesTheRow)
{
    const QString blocker = tc.dir.filePath(QStringLiteral("not-a-folder"));
    QFile(blocker).open(QIODevice::WriteOnly);
    // A regular file stands where the machine store's folder would be, so the store cannot be
    // created.
    tc.ctx.machineStoreFile = blocker + QStringLiteral("/MachineSettings.ini");

    EXPECT_TRUE(logIn(QStringLiteral("voice1")));
    // The connect is still accepted; the two identical reports name WriteRegistryData.
    EXPECT_EQ(tc.dialogs.texts(), QStringList(2, QStringLiteral("Error 1001 (Unable to create the registry key) in "
                                                                "procedure WriteRegistryData of Form frmRemoteConnection")));
    EXPECT_EQ(savedRows().size(), 1);
    // The failed machine-store writes leave the connection open.
    EXPECT_TRUE(tc.ctx.cnRemoteDB->isOpen());
}

TEST_F(SavedLogins, StoreOfAnOlderLayoutIsReplacedByTheTemplate)
{
    const QString store = serverInfoPath();
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"no WindowsLoginName", [&] {
             QFile(store).open(QIODevice::WriteOnly);
             SqliteDb(store).exec(QStringLiteral("CREATE TABLE Servers (ServerName TEXT, Port TEXT);"
                                                 "INSERT INTO Servers VALUES ('old', '1');"));
         }},
        {"not a database", [&] {
             QFile f(store);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'z'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(store);
        c.make();
        // Activation replaces the unusable store with the template, so no rows remain and no
        // dialog appears.
        auto d = openDialog();
        EXPECT_TRUE(savedRows().isEmpty());
        ASSERT_TRUE(logIn(QStringLiteral("voice1")));
        EXPECT_EQ(savedRows().size(), 1);
        // On failure, the texts of any dialogs shown are printed.
        EXPECT_TRUE(tc.dialogs.shown.isEmpty()) << tc.dialogs.texts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SavedLogins, WithoutAUsableTemplateTheDialogStillOpensWithTheRegistryValues)
{
    setRegistry({{QStringLiteral("ServerName"), QStringLiteral("voice1")}, {QStringLiteral("Port"), QStringLiteral("20533")}});
    const QString clean = tc.ctx.folders().savedLoginsTemplate();

    // With the template gone, activation shows one message but still fills server and port from
    // the machine store.
    QFile::remove(clean);
    auto missing = openDialog();
    EXPECT_EQ(tc.dialogs.texts(), QStringList{QStringLiteral(
                                      "ServerInfo_Clean.MDB file not found in the install folder - try reinstalling Wexlor.")});
    EXPECT_EQ(boxesOf(*missing), (Boxes{QStringLiteral("voice1"), QStringLiteral("20533"), QString(), QString()}));

    // A template of the older layout: three attempts, then the saved logins are left alone.
    tc.dialogs.shown.clear();
    QFile(clean).open(QIODevice::WriteOnly);
    SqliteDb(clean).exec(QStringLiteral("CREATE TABLE Servers (ServerName TEXT)"));
    // InitServerInfoDB is called directly: with a template of the older layout it returns false,
    // creates no store and shows no dialog.
    ServerInfoStore store(tc.ctx);
    EXPECT_FALSE(store.InitServerInfoDB());
    EXPECT_FALSE(QFile::exists(serverInfoPath()));
    EXPECT_TRUE(tc.dialogs.shown.isEmpty());
}

} // namespace

namespace {

TEST(WorkStation, UserNameIsTheLoginNameReadOnceForTheProcess)
{
    TestContext tc;
    // workStation returns a reference, and a second call must give the same object.
    WorkStationInfo& first = workStation(tc.ctx);
    // The effective user's login name comes from the password database.
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(first.UserName(), QString::fromLocal8Bit(user->pw_name));
    EXPECT_EQ(first.ComputerName(), QSysInfo::machineHostName());
    EXPECT_EQ(&workStation(tc.ctx), &first);
}

} // namespace
