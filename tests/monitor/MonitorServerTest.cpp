// The lab monitor end to end: a real server on a real database file, asked over real sockets.

#include "analysis/OpenTest.h"
#include "monitor/MonitorDownloads.h"
#include "monitor/MonitorPages.h"
#include "monitor/MonitorServer.h"
#include "monitor/ServeInstructions.h"
#include "monitor/ui/MonitorChart.h"
#include "reports/ReadingsCsv.h"
#include "store/CriteriaStore.h"
#include "store/ReadingExclusions.h"
#include "store/UnitStatusStore.h"
#include "store/clsConnection.h"
#include "support/QStringPrinter.h"
#include "support/StoredTestBuilder.h"
#include "support/TempWorkDir.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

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

    std::unique_ptr<monitor::MonitorServer> serve(const QByteArray& token = {},
                                                  const monitor::ConnectionLimits& limits = {}) {
        monitor::ServerOptions options;
        options.listen = *monitor::parseListen(QStringLiteral("127.0.0.1:0"), nullptr);
        options.token = token;
        options.limits = limits;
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
        "/", "/tests", "/tests/Gel%2F1", "/api/units", "/api/tests", "/api/tests/Gel%2F1/readings", "/nope"};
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
    const struct {
        QByteArray method, path;
        int status;
        QByteArray contentType;
    } answers[] = {
        {"GET", "/tests/Gel%2F1?units=kelvin", 400, "text/html; charset=utf-8"},
        {"GET", "/tests/Gel%2F1/chart.png?units=kelvin", 400, "text/html; charset=utf-8"},
        {"GET", "/api/tests/Gel%2F1?units=", 400, "application/json"},
        {"HEAD", "/tests/Gel%2F1/chart.png?type=3", 200, "image/png"},
        {"HEAD", "/api/units", 200, "application/json"},
        {"HEAD", "/nope", 404, "text/html; charset=utf-8"},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE((a.method + ' ' + a.path).constData());
        const Reply reply = ask(server->port(), a.method, a.path);
        EXPECT_EQ(reply.status, a.status);
        EXPECT_EQ(reply.header("Content-Type"), a.contentType);
        if (a.method == "HEAD") EXPECT_TRUE(reply.body.isEmpty());
    }
    const QJsonArray found = jsonOf(ask(server->port(), "GET", "/api/tests?q=GUAR")).value("tests").toArray();
    EXPECT_EQ(found.first().toObject().value("name").toString(), "100% guar");
    EXPECT_EQ(found.size(), 1);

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

// Hostile clients, each from 127.0.0.2 (Linux routes all of 127/8 to this machine): the server closes
// their connections, and a client at 127.0.0.1 is answered meanwhile.
TEST_F(MonitorServerTest, AHostileClientIsCutOffAndNeverShutsOutAnother) {
    monitor::ConnectionLimits limits;
    limits.total = 8;
    limits.perPeer = 4;
    limits.requestDeadline_ms = 1500;
    const struct {
        const char* what;
        int connections;
        QByteArray first;     // sent once connected
        QByteArray trickled;  // then a byte of it every 100 ms, for ever
    } cases[] = {
        {"more connections than its share, silent", 10, {}, {}},
        {"a request that never ends, a byte at a time", 3, "GET / HTTP/1.1\r\n", "X-Slow: aaaaaaaaaaaaaaaa"},
        {"bytes that are no request", 2, "\x16\x03\x01 not HTTP at all\r\n\r\n", "\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto server = serve({}, limits);
        std::vector<std::unique_ptr<QTcpSocket>> hostile;
        for (int i = 0; i < c.connections; ++i) {
            auto& socket = hostile.emplace_back(std::make_unique<QTcpSocket>());
            socket->bind(QHostAddress(QStringLiteral("127.0.0.2")));
            socket->connectToHost(QHostAddress::LocalHost, server->port());
            ASSERT_TRUE(socket->waitForConnected(5000));
            socket->write(c.first);
        }
        int sent = 0;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            for (auto& socket : hostile)
                if (!c.trickled.isEmpty() && socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(c.trickled.mid(sent % c.trickled.size(), 1));
            ++sent;
        });
        trickle.start(100);
        EXPECT_EQ(ask(server->port(), "GET", "/api/units").status, 200);
        const auto open = [&] {
            return std::count_if(hostile.begin(), hostile.end(), [](const auto& socket) {
                return socket->state() != QAbstractSocket::UnconnectedState;
            });
        };
        for (QDeadlineTimer wait(30000); open() > 0 && !wait.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(open(), 0);
    }
}

// The test's downloads hold what the program's own exports hold: the excluded readings and the criteria.
TEST_F(MonitorServerTest, TheDownloadsOfATestWithAnExclusionAndACriterionCarryBoth) {
    clsConnection connection;
    connection.OpenDB();
    const QString name = QStringLiteral("Judged gel");
    const double testId = stored_test::store(connection, stored_test::rampsOneAndThree(name));
    const OpenedTest test = OpenStoredTest(connection, name, ChartDataOption::All, UnitSystem::CGS);
    store::exclusions::exclude(connection, testId, name, {test.resultIds.back()},
                               QStringLiteral("air bubble"));
    store::criteria::Criterion criterion;
    criterion.limit_cP = 10;
    criterion.duration_min = 5;
    store::criteria::setForTest(connection, testId, name, {criterion});
    const auto server = serve();
    const QByteArray path = monitor::pages::testHref(name, QStringLiteral("/download/")).toUtf8();
    const Reply csv = ask(server->port(), "GET", path + "csv");
    EXPECT_TRUE(csv.body.left(csv.body.indexOf("\r\n")).endsWith(",Excluded from fits"));
    EXPECT_TRUE(csv.body.trimmed().endsWith(",air bubble"));
    const Reply pdf = ask(server->port(), "GET", path + "detail-pdf");
    ASSERT_TRUE(pdf.body.startsWith("%PDF"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed: the PDF's text is not read.";
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-"), QStringLiteral("-")});
    text.write(pdf.body);
    text.closeWriteChannel();
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    // "Readings excluded from the fits:" ("fi" may come as a ligature) and the criterion.
    EXPECT_TRUE(pages.contains("excluded from the") && pages.contains("air bubble")) << pages.toStdString();
    EXPECT_TRUE(pages.contains("Criterion 1: at least 10 cP")) << pages.toStdString();
}

// A token file that others may read gives away the token: it is refused, as the e-mail logins are.
TEST(MonitorAccessTest, ATokenFileIsTakenOnlyWhenItIsTheUsersAloneAndTheTokenLongEnough) {
    TempWorkDir dir;
    const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner;
    const struct {
        const char* token;
        QFile::Permissions mode;
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {"0123456789abcdef0123", mine, nullptr},
        {"0123456789abcdef0123", mine | QFile::ReadGroup | QFile::ReadOther, "chmod 600"},
        {"0123456789abcdef0123", mine | QFile::WriteOther, "chmod 600"},
        {"short", mine, "at least 16 characters"},
    };
    for (const auto& c : cases) {
        QFile file(dir.file(QStringLiteral("monitor-token.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.token) && file.setPermissions(c.mode));
        file.close();
        QString problem;
        EXPECT_EQ(monitor::readTokenFile(file.fileName(), &problem).has_value(), !c.refusal) << c.token;
        EXPECT_TRUE(problem.contains(c.refusal ? c.refusal : "")) << problem.toStdString();
        EXPECT_FALSE(problem.contains(c.token));
    }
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
