// The lab monitor end to end: a real server on a real database file, asked over real sockets.

#include "monitor/MonitorDownloads.h"
#include "monitor/MonitorPages.h"
#include "monitor/MonitorServer.h"
#include "monitor/ServeInstructions.h"
#include "monitor/ui/MonitorChart.h"
#include "reports/ReadingsCsv.h"
#include "store/UnitStatusStore.h"
#include "store/clsConnection.h"
#include "support/QStringPrinter.h"
#include "support/StoredTestBuilder.h"
#include "support/TempWorkDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "test_monitor";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the database driver's own clean-up at exit comes after it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct Reply {
    int status = 0;
    QByteArray headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : headers.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':')) return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// One request exactly as written (the path is sent as given, never normalised), answered while the event
// loop runs the server.
Reply ask(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& extraHeaders = {},
          const QByteArray& body = {}) {
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        QByteArray request =
            method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
        if (!body.isEmpty())
            request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\n";
        socket.write(request + "\r\n" + body);
    });
    // The server keeps the connection open: the answer is whole once its Content-Length has come.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) return;
        const qsizetype at = received.toLower().indexOf("content-length:");
        if (at >= 0 && at < end &&
            received.size() >=
                end + 4 + received.mid(at + 15, received.indexOf('\r', at) - at - 15).trimmed().toLongLong())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    received += socket.readAll();
    Reply reply;
    const qsizetype end = received.indexOf("\r\n\r\n");
    reply.headers = received.left(end);
    reply.body = received.mid(end + 4);
    reply.status = reply.headers.split(' ').value(1).toInt();
    return reply;
}

QJsonObject jsonOf(const Reply& reply) {
    return QJsonDocument::fromJson(reply.body).object();
}

// Names that must work as names: never as a path, never as markup.
const QStringList kHardNames{QStringLiteral("Gel/1"),
                             QStringLiteral(".."),
                             QStringLiteral("."),
                             QStringLiteral("100% guar"),
                             QStringLiteral("a/../../etc"),
                             QStringLiteral("\"quoted\" 'gel'"),
                             QStringLiteral("<script>alert(1)</script>"),
                             QStringLiteral("Borate \u00e9t\u00e9")};

class MonitorServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        clsConnection connection;
        connection.OpenDB();
        for (const QString& name : kHardNames) {
            stored_test::Test test = stored_test::rampsOneAndThree(name);
            test.additives.append(
                {QStringLiteral("<b>Breaker</b>"), 2, QStringLiteral("gal/Mgal"), QStringLiteral("L&1")});
            stored_test::store(connection, test);
        }
        store::UnitStatusRow status;
        status.station = QStringLiteral("lab-pc-<2>");
        status.unit = 3;
        status.activity = store::UnitActivity::ShearRateRamp;
        status.testName = kHardNames[6];
        status.rampNo = 2;
        status.stepNo = 4;
        status.sampleTemp_F = 251.5;
        status.viscosity_cP = 412.3;
        status.time = QDateTime::currentDateTimeUtc();
        store::unit_status::upsert(connection, status);
        status.unit = 4;
        status.activity = store::UnitActivity::Idle;
        status.testName.clear();
        status.time = QDateTime::currentDateTimeUtc().addSecs(-31);
        store::unit_status::upsert(connection, status);
        location_ = connection.location();
    }

    std::unique_ptr<monitor::MonitorServer> serve(const QByteArray& token = {}) {
        monitor::ServerOptions options;
        options.listen = *monitor::parseListen(QStringLiteral("127.0.0.1:0"), nullptr);
        options.token = token;
        options.database = location_;
        options.paintChart = monitor::paintChartPng;
        auto server = std::make_unique<monitor::MonitorServer>(options);
        QString problem;
        EXPECT_TRUE(server->start(&problem)) << qPrintable(problem);
        return server;
    }

    TempWorkDir dir;
    store::DatabaseLocation location_;
};

TEST_F(MonitorServerTest, EveryHardTestNameOpensAsANameAndIsEscapedInEveryPage) {
    const auto server = serve();
    const Reply list = ask(server->port(), "GET", "/tests");
    ASSERT_EQ(list.status, 200);
    EXPECT_FALSE(list.body.contains("<script>alert")) << list.body.constData();
    for (const QString& name : kHardNames) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray href = monitor::pages::testHref(name).toUtf8();
        EXPECT_TRUE(list.body.contains(monitor::pages::escape(QString::fromUtf8(href)).toUtf8()));
        const Reply page = ask(server->port(), "GET", href);
        ASSERT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("<h1>" + monitor::pages::escape(name).toUtf8() + "</h1>"));
        EXPECT_TRUE(page.body.contains("&lt;b&gt;Breaker&lt;/b&gt;"));
        EXPECT_FALSE(page.body.contains("<script>alert"));
        EXPECT_FALSE(page.body.contains("<b>Breaker"));
        const QByteArray api = href.startsWith("/test?") ? "/api" + href : "/api" + href;
        const Reply detail = ask(server->port(), "GET", api);
        ASSERT_EQ(detail.status, 200) << api.constData();
        EXPECT_EQ(jsonOf(detail).value("name").toString(), name);
        EXPECT_EQ(jsonOf(detail).value("ramps").toArray().size(), 2);  // ramp 2 has two points only
    }
}

TEST_F(MonitorServerTest, PathsThatAreNoPageOrNoTestAnswer404) {
    const auto server = serve();
    const QByteArray cases[] = {"/nope",
                                "/tests/Gel",               // a name's beginning is not the name
                                "/tests/gel%2F1",           // nor in another letter case
                                "/tests/Gel/1",             // "/" unencoded is a path, not the name
                                "/tests/../../etc/passwd",  // as a hostile client sends it
                                "/%2e%2e/%2e%2e/etc/passwd",
                                "/tests/Gel%2F1/download/exe",
                                "/tests/Gel%2F1/chart.png/x",
                                "/api/tests/Gel%2F1/nothing",
                                "/api/nothing",
                                "/api/tests/No%20such"};
    for (const QByteArray& path : cases) {
        SCOPED_TRACE(path.constData());
        const Reply reply = ask(server->port(), "GET", path);
        EXPECT_EQ(reply.status, 404);
        EXPECT_FALSE(reply.body.contains("root:"));
    }
}

TEST_F(MonitorServerTest, WithATokenEveryPathAnswers401UntilTheTokenOrItsCookieIsShown) {
    const QByteArray token = "0123456789abcdef0123456789abcdef";
    const auto server = serve(token);
    const QByteArray paths[] = {
        "/", "/tests", "/tests/Gel%2F1", "/api/units", "/api/tests/Gel%2F1/readings", "/nope"};
    const struct {
        QByteArray headers;
        bool admitted;
    } credentials[] = {{{}, false},
                       {"Authorization: Bearer wrong-token-wrong-token\r\n", false},
                       {"Authorization: Bearer " + token.left(31) + "\r\n", false},
                       {"Cookie: r7716_monitor=" + token + "\r\n", false},  // the cookie is not the token
                       {"Authorization: Bearer " + token + "\r\n", true}};
    for (const auto& c : credentials) {
        for (const QByteArray& path : paths) {
            SCOPED_TRACE((c.headers + path).constData());
            const Reply reply = ask(server->port(), "GET", path, c.headers);
            if (c.admitted)
                EXPECT_NE(reply.status, 401);
            else
                EXPECT_EQ(reply.status, 401);
            EXPECT_FALSE(reply.body.contains(token));
        }
    }
    EXPECT_EQ(ask(server->port(), "POST", "/login", {}, "token=not-it").status, 401);
    const Reply login = ask(server->port(), "POST", "/login", {}, "token=" + token);
    ASSERT_EQ(login.status, 303);
    const QByteArray cookie = login.header("Set-Cookie").split(';').value(0);
    EXPECT_FALSE(cookie.contains(token));
    EXPECT_EQ(ask(server->port(), "GET", "/", "Cookie: " + cookie + "\r\n").status, 200);
    // Read-only: nothing but GET and HEAD, even signed in.
    EXPECT_EQ(
        ask(server->port(), "POST", "/api/units", "Authorization: Bearer " + token + "\r\n", "x=1").status,
        405);
    EXPECT_EQ(
        ask(server->port(), "DELETE", "/api/tests/Gel%2F1", "Authorization: Bearer " + token + "\r\n").status,
        405);
}

TEST_F(MonitorServerTest, AnAddressBeyondThisMachineIsRefusedWithoutAToken) {
    monitor::ServerOptions options;
    options.listen = *monitor::parseListen(QStringLiteral("0.0.0.0:0"), nullptr);
    options.database = location_;
    monitor::MonitorServer server(options);
    QString problem;
    EXPECT_FALSE(server.start(&problem));
    EXPECT_TRUE(problem.contains("--token-file"));
}

TEST_F(MonitorServerTest, TheBoardAndTheApiShowEveryUnitWithItsAgeAndTheStaleOneMarked) {
    const auto server = serve();
    const Reply board = ask(server->port(), "GET", "/");
    ASSERT_EQ(board.status, 200);
    EXPECT_TRUE(board.body.contains("Unit 3 &middot; lab-pc-&lt;2&gt;"));
    EXPECT_TRUE(board.body.contains("Running: shear-rate ramp 2, step 4"));
    EXPECT_TRUE(board.body.contains("412.3 cP"));
    EXPECT_TRUE(board.body.contains("tile idle stale"));
    const QJsonArray units = jsonOf(ask(server->port(), "GET", "/api/units")).value("units").toArray();
    ASSERT_EQ(units.size(), 2);
    const QJsonObject running = units[0].toObject();
    EXPECT_EQ(running.value("station").toString(), "lab-pc-<2>");
    EXPECT_EQ(running.value("state").toString(), "shear-rate-ramp");
    EXPECT_EQ(running.value("test").toString(), kHardNames[6]);
    EXPECT_DOUBLE_EQ(running.value("sample_temp_F").toDouble(), 251.5);
    EXPECT_FALSE(running.value("stale").toBool());
    EXPECT_TRUE(units[1].toObject().value("stale").toBool());
    EXPECT_GE(units[1].toObject().value("age_s").toInt(), 31);
    // The running test's page follows its readings.
    const Reply page = ask(server->port(), "GET", monitor::pages::testHref(kHardNames[6]).toUtf8());
    EXPECT_TRUE(page.body.contains("Recording now"));
    EXPECT_TRUE(page.body.contains("setInterval"));
}

TEST_F(MonitorServerTest, TheTestPageItsChartReadingsAndDownloadsComeFromTheProgramsOwnWriters) {
    const auto server = serve();
    const Reply page = ask(server->port(), "GET", "/tests/Gel%2F1?units=ei&type=3&ylog");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("/tests/Gel%2F1/chart.png?type=3&amp;units=ei&amp;ylog"));
    EXPECT_TRUE(page.body.contains("lb/100ft2") || page.body.contains("lbf"));
    const Reply chart = ask(server->port(), "GET", "/tests/Gel%2F1/chart.png?type=3&units=ei&ylog");
    ASSERT_EQ(chart.status, 200);
    EXPECT_EQ(chart.header("Content-Type"), "image/png");
    EXPECT_TRUE(chart.body.startsWith("\x89PNG"));
    EXPECT_EQ(ask(server->port(), "GET", "/tests?q=GUAR").body.count("<tr>"),
              2);  // the header and "100% guar"
    EXPECT_EQ(ask(server->port(), "GET", "/tests/Gel%2F1?units=kelvin").status, 400);

    const QJsonArray all =
        jsonOf(ask(server->port(), "GET", "/api/tests/Gel%2F1/readings")).value("readings").toArray();
    const QJsonArray later = jsonOf(ask(server->port(), "GET", "/api/tests/Gel%2F1/readings?since=400"))
                                 .value("readings")
                                 .toArray();
    EXPECT_EQ(all.size(), stored_test::rampsOneAndThree({}).readings.size());
    ASSERT_EQ(later.size(), 3);
    EXPECT_DOUBLE_EQ(later[0].toObject().value("time_s").toDouble(), 500);

    const Reply csv = ask(server->port(), "GET", "/tests/Gel%2F1/download/csv");
    EXPECT_EQ(csv.body, reports::ReadingsCsv(stored_test::rampsOneAndThree({}).readings));
    EXPECT_TRUE(csv.header("Content-Disposition").contains("filename*=UTF-8''Gel%2F1.csv"));
    EXPECT_TRUE(ask(server->port(), "GET", "/tests/Gel%2F1/download/brief-xlsx").body.startsWith("PK"));
    EXPECT_TRUE(ask(server->port(), "GET", "/tests/Gel%2F1/download/detail-xlsx").body.startsWith("PK"));
    EXPECT_TRUE(ask(server->port(), "GET", "/tests/Gel%2F1/download/detail-pdf").body.startsWith("%PDF"));
    EXPECT_TRUE(ask(server->port(), "GET", "/tests/Gel%2F1/download/brief").body.contains("Gel/1"));
}

TEST_F(MonitorServerTest, AClientThatConnectsAndSendsNothingDoesNotHoldUpOthers) {
    const auto server = serve();
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, server->port());
        silent.back()->write("GET /tests/Gel%2F1 HTTP/1.1\r\nHost: x\r\n");  // never ends its headers
    }
    EXPECT_EQ(ask(server->port(), "GET", "/api/units").status, 200);
}

// A real browser loads the board (its refresh included) and a test page. Where Debian's chromium is not
// installed the test says so and is skipped.
TEST_F(MonitorServerTest, ARealBrowserShowsTheUnitsTilesAfterTheirRefreshAndATestPageWithItsChart) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed: the browser check is skipped.";
    const auto server = serve();
    const auto dom = [&](const QString& path) {
        QProcess browser;
        QEventLoop loop;
        QObject::connect(&browser, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(90000, &loop, &QEventLoop::quit);
        browser.start(chromium,
                      {"--headless", "--no-sandbox", "--disable-gpu", "--virtual-time-budget=8000",
                       "--dump-dom", QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path)});
        loop.exec();
        return QString::fromUtf8(browser.readAllStandardOutput());
    };
    // The tiles as the page's refresh fetched them again (it marks the element it replaced).
    const QString board = dom(QStringLiteral("/"));
    EXPECT_TRUE(board.contains(QStringLiteral("id=\"tiles\" class=\"tiles\" data-v=")));
    EXPECT_TRUE(board.contains(QStringLiteral("Unit 3 \u00b7 lab-pc-&lt;2&gt;")))
        << qPrintable(board.left(2000));
    EXPECT_TRUE(board.contains(QStringLiteral("412.3 cP")));
    EXPECT_TRUE(board.contains(QStringLiteral("(stale)")));
    const QString page = dom(monitor::pages::testHref(kHardNames[6]));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("/chart.png?type=0")));
}

TEST(ServeInstructionsTest,
     TheCommandsNameTheDatabaseOnlyWhenItIsNotTheFoldersAndQuoteWhatTheShellWouldChange) {
    const struct {
        QString database;
        QString folder;
        QString local;
    } cases[] = {
        {"/lab/R7716.mdb", "/lab", "cd /lab && /opt/r7716-cli serve"},
        {"/lab/old.mdb", "/lab", "cd /lab && /opt/r7716-cli --database /lab/old.mdb serve"},
        {"/lab/R7716.mdb", "/lab/it's here",
         "cd '/lab/it'\\''s here' && /opt/r7716-cli --database /lab/R7716.mdb serve"},
        {"postgresql://r7716@labserver/rheology", "/lab", "cd /lab && /opt/r7716-cli serve"},
    };
    for (const auto& c : cases) {
        const store::DatabaseLocation location = c.database.startsWith("postgresql")
                                                     ? store::DatabaseLocation::parse(c.database)
                                                     : store::DatabaseLocation::file(c.database);
        const monitor::ServeInstructions shown = monitor::serveInstructions(
            location, QStringLiteral("/opt/r7716-cli"), c.folder, QStringLiteral("lab-pc-2"));
        EXPECT_EQ(shown.localCommand, c.local);
        EXPECT_EQ(shown.labAddress, "http://lab-pc-2:8716/");
        EXPECT_TRUE(shown.labCommands.contains("--listen 0.0.0.0:8716 --token-file monitor-token.txt"));
    }
}

}  // namespace
