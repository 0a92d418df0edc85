// Where the data lives: "database.txt", --database and the sources and targets of a copy.
#include "StoreFixture.h"
#include "store/DatabaseLocation.h"
#include "store/clsTEST_INFO.h"
#include "support/StoredTestBuilder.h"

#include <QElapsedTimer>

#undef EOF

namespace {

using store::DatabaseLocation;

struct LocationCase {
    const char* text;
    Engine engine;
    // "keyword=value" pairs the location must hold (for a file: the path's end).
    std::vector<std::pair<const char*, const char*>> expected;
};

class LocationParse : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationParse, NamesTheEngineAndWhatLibpqIsGiven) {
    TempWorkDir dir;
    const DatabaseLocation location = DatabaseLocation::parse(GetParam().text);
    EXPECT_EQ(location.engine, GetParam().engine);
    for (const auto& [keyword, value] : GetParam().expected) {
        if (location.engine == Engine::Sqlite)
            EXPECT_EQ(location.filePath, dir.file(value));
        else
            EXPECT_EQ(location.parameter(keyword), value) << keyword;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LocationParse,
    ::testing::Values(
        LocationCase{
            "postgresql://r7716@labserver/rheology",
            Engine::Postgres,
            {{"user", "r7716"}, {"host", "labserver"}, {"dbname", "rheology"}, {"connect_timeout", "5"}}},
        LocationCase{"postgres://lab%20user@db1:5433,db2/rheo%2Flab?sslmode=require&connect_timeout=9",
                     Engine::Postgres,
                     {{"user", "lab user"},
                      {"host", "db1,db2"},
                      {"port", "5433,"},
                      {"dbname", "rheo/lab"},
                      {"sslmode", "require"},
                      {"connect_timeout", "9"}}},
        LocationCase{
            "postgresql:///rheology?host=/run/postgresql", Engine::Postgres, {{"host", "/run/postgresql"}}},
        LocationCase{"postgresql://[::1]:6000/x", Engine::Postgres, {{"host", "::1"}, {"port", "6000"}}},
        LocationCase{"host=/tmp/pg dbname='lab data' user=r7716",
                     Engine::Postgres,
                     {{"host", "/tmp/pg"}, {"dbname", "lab data"}, {"tcp_user_timeout", "5000"}}},
        LocationCase{"other/R7716.mdb", Engine::Sqlite, {{"", "other/R7716.mdb"}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(LocationRefused, PasswordsAndMalformedTextsAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://r7716:secret@labserver/rheology", "~/.pgpass"},
        {"postgresql://labserver/rheology?password=secret", "~/.pgpass"},
        {"host=labserver password=secret", "~/.pgpass"},
        {"postgresql://labserver:port/rheology", "is not a number"},
        {"host='labserver", "is not closed"},
        {"   ", "No database is named"},
    };
    for (const auto& [text, reason] : cases) {
        try {
            DatabaseLocation::parse(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.number(), StoreError::kBadLocation);
            EXPECT_TRUE(e.description().contains(reason)) << e.description().toStdString();
        }
    }
}

// database.txt: absent, blank or only comments means the file of the working directory; a server's
// address is taken from the first other line; anything else is refused when the database is opened.
TEST(LocationFromWorkingDirectory, DatabaseTxtNamesAServerOrNothing) {
    const std::tuple<const char*, Engine, const char*> cases[] = {
        {nullptr, Engine::Sqlite, ""},
        {"\n# the lab's server, from March\n\n", Engine::Sqlite, ""},
        {"# lab\npostgresql://r7716@labserver/rheology\n", Engine::Postgres, ""},
        {"R7716.mdb\n", Engine::Sqlite, "names no PostgreSQL database"},
        {"postgresql://r7716:pw@labserver/rheology", Engine::Sqlite, "~/.pgpass"},
    };
    for (const auto& [content, engine, refusal] : cases) {
        TempWorkDir dir;
        if (content) {
            QFile file(dir.file("database.txt"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ScriptedMessenger messenger;
        clsConnection connection(&messenger);
        if (*refusal) {
            connection.OpenDB();
            EXPECT_FALSE(connection.IsOpen());
            EXPECT_TRUE(
                connection.LastError().startsWith("clsConnection.OpenConnection: Error #: 3010\r\n") &&
                connection.LastError().contains(refusal) && connection.LastError().contains("database.txt"))
                << connection.LastError().toStdString();
            EXPECT_FALSE(QFile::exists(dir.file("R7716.mdb")));
        } else {
            const DatabaseLocation location = DatabaseLocation::fromWorkingDirectory();
            EXPECT_EQ(location.engine, engine);
            if (engine == Engine::Sqlite) EXPECT_EQ(location.filePath, dir.file("R7716.mdb"));
        }
    }
}

// A server that is not there: the operator is told which one and why within a few seconds, for a
// machine that answers at once and for an address where nothing answers at all.
TEST(ServerAway, OpeningReportsTheServerWithinTheConnectTimeout) {
    const char* addresses[] = {"postgresql:///lab?host=/nonexistent/socket/folder",
                               "postgresql://r7716@10.255.255.1/lab?connect_timeout=2"};
    for (const char* address : addresses) {
        TempWorkDir dir;
        QFile file(dir.file("database.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(address);
        file.close();
        ScriptedMessenger messenger;
        clsConnection connection(&messenger);
        QElapsedTimer clock;
        clock.start();
        connection.OpenDB();
        EXPECT_LT(clock.elapsed(), 6000) << address;
        EXPECT_FALSE(connection.IsOpen());
        ASSERT_EQ(messenger.shown.size(), 1);
        EXPECT_TRUE(messenger.shown[0].text.startsWith(
            "clsConnection.OpenConnection: Error #: 3011\r\nThe database server cannot be reached: "))
            << messenger.shown[0].text.toStdString();
        EXPECT_EQ(connection.displayName(), address);
    }
}

// A station started while the server restarts at night: once the server is back, the first action opens
// the database (tables and all) on the same connection, and a record attached at start-up works. A server
// that answers with a refusal is not waited for.
TEST(ServerAway, AStationStartedWhileTheServerIsDownWorksOnceItIsBack) {
    pg_test::Cluster server;
    if (!server.started() && server.error().isEmpty()) GTEST_SKIP() << pg_test::kNoServer;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    server.createDatabase("lab");
    ASSERT_TRUE(server.stop());
    ScriptedMessenger messenger;
    clsConnection connection(&messenger);
    connection.setLocation(DatabaseLocation::parse(server.databaseUri("lab")));
    connection.OpenDB();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_TRUE(connection.LastError().contains("Error #: 3011")) << connection.LastError().toStdString();
    clsTEST_INFO attachedAtStart;
    EXPECT_THROW(attachedAtStart.ConnectX(connection), StoreError);

    ASSERT_TRUE(server.start());
    const double testId = stored_test::store(connection, {.name = "Overnight"});
    EXPECT_TRUE(connection.IsOpen());
    attachedAtStart.setTEST_NAME("Overnight");
    attachedAtStart.GetTestDetail();
    ASSERT_FALSE(attachedAtStart.EOF());
    EXPECT_EQ(attachedAtStart.Test_Id(), testId);
    ASSERT_EQ(messenger.shown.size(), 2);
    EXPECT_TRUE(messenger.shown[1].text.startsWith(clsConnection::kNewDatabaseCreated));

    clsConnection refused;
    refused.setLocation(DatabaseLocation::parse(server.databaseUri("absent")));
    refused.OpenDB();
    EXPECT_TRUE(refused.LastError().contains("Error #: 3012")) << refused.LastError().toStdString();
    EXPECT_FALSE(refused.isLost());
}

}  // namespace
