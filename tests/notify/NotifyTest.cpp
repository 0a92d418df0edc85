// The notifications against a webhook receiver and an SMTP sink on loopback: notify.txt, the credentials
// file, delivery in order with the event's fields, retries, the queue that outlives the program.

#include "notify/Channel.h"
#include "notify/Notifier.h"
#include "notify/NotifySettings.h"
#include "notify/SmtpCredentials.h"
#include "support/NotifyReceivers.h"
#include "support/QStringPrinter.h"
#include "support/TempWorkDir.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "test_notify";
    static char* argv[] = {name, nullptr};
    static const auto app =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (permissions) f.setPermissions(permissions);
}

NotifyEvent event(EventKind kind, const QString& text) {
    NotifyEvent e = NotifyEvent::make(kind, text);
    e.unit = 2;
    e.test = QStringLiteral("Gel 40 #7");
    e.sequence = QStringLiteral("HT 300F");
    return e;
}

Notifier::Options fast() {
    return {.timeout_ms = 2000, .firstRetry_ms = 50, .maxRetry_ms = 200, .retryFor_s = 3600};
}

QString diagLog(const TempWorkDir& dir) {
    QFile f(dir.file(QString::fromLatin1(DiagnosticLog::kFileName)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(NotifySettings, EachLineIsAChannelWithItsFilterAndABadLineIsNamedWithItsNumber) {
    const QByteArray text =
        "# the lab's channels\n"
        "webhook https://chat.example.com/hooks/abc?x=1   # the chat room\n"
        "\n"
        "email smtp://mail.lab:587 rheo@lab.example a@lab.example,b@lab.example "
        "events=test-ended,unit-silent\n"
        "desktop events=all\n"
        "webhook ftp://x\n"
        "email smtp://user:secret@mail.lab rheo@lab a@lab\n"
        "pager 555\n"
        "desktop events=test-ended,tea-time\n"
        "email smtp://mail.lab nobody a@lab\n";
    const NotifySettings s = NotifySettings::parse(text, QStringLiteral("/lab/notify.txt"));
    ASSERT_EQ(s.channels.size(), 3);
    EXPECT_EQ(s.channels[0].key(), "webhook https://chat.example.com/hooks/abc?x=1");
    EXPECT_EQ(s.channels[0].line, 2);
    EXPECT_EQ(s.channels[0].shown(), "webhook https://chat.example.com/...") << "the hook's secret stays out";
    EXPECT_TRUE(s.channels[0].wants(EventKind::PortLost));
    EXPECT_EQ(s.channels[1].to, QStringList({"a@lab.example", "b@lab.example"}));
    EXPECT_TRUE(s.channels[1].wants(EventKind::UnitSilent));
    EXPECT_FALSE(s.channels[1].wants(EventKind::PortLost));
    EXPECT_TRUE(s.channels[1].wants(EventKind::NotifyTest));  // a set-up check reaches every channel
    EXPECT_TRUE(s.channels[2].wants(EventKind::ReadingsStored));
    const QStringList lines = {"notify.txt line 6", "notify.txt line 7", "notify.txt line 8",
                               "notify.txt line 9", "notify.txt line 10"};
    ASSERT_EQ(s.problems.size(), lines.size()) << s.problems.join('\n').toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(s.problems[i].startsWith(lines[i] + ':')) << s.problems[i].toStdString();
    EXPECT_FALSE(s.problems[1].contains("secret"));
    EXPECT_TRUE(s.problems[3].contains("\"tea-time\" is no event"));
}

TEST(SmtpCredentials, AFileOthersCanReadIsRefusedAndNoPasswordIsTakenOrShown) {
    TempWorkDir dir;
    const QString path = dir.file(SmtpCredentials::kFileName);
    writeFile(path, "# mine\nsmtp://Mail.Lab:587 rheo s3cret pass phrase\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    SmtpCredentials open = SmtpCredentials::read(path);
    EXPECT_TRUE(open.problem.contains("chmod 600")) << open.problem.toStdString();
    EXPECT_FALSE(open.problem.contains("s3cret"));
    EXPECT_FALSE(open.loginFor("smtp://mail.lab:587"));

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const SmtpCredentials mine = SmtpCredentials::read(path);
    EXPECT_TRUE(mine.problem.isEmpty()) << mine.problem.toStdString();
    ASSERT_TRUE(mine.loginFor("smtp://mail.lab:587"));
    EXPECT_EQ(mine.loginFor("smtp://mail.lab:587")->password, "s3cret pass phrase");
    EXPECT_FALSE(mine.loginFor("smtp://mail.lab"));
}

TEST(Notifier, EventsReachTheWebhookAndTheMailboxInOrderWithTheirFieldsAndTheFilterHolds) {
    ensureApp();
    TempWorkDir dir;
    HttpReceiver http;
    SmtpSink smtp;
    const NotifySettings settings = NotifySettings::parse(
        QStringLiteral("webhook %1\nemail %2 rheo@lab.example ops@lab.example,boss@lab.example "
                       "events=test-ended\n")
            .arg(http.url(), smtp.url())
            .toUtf8(),
        dir.file("notify.txt"));
    Notifier notifier(settings, dir.path(), nullptr, fast());
    notifier.raise(event(EventKind::TestStarted, "Test \"Gel 40 #7\" started on Unit 2."));
    notifier.raise(
        event(EventKind::TestEnded, QStringLiteral("Test \"Gel 40 #7\" ended: 300 °F reached.\r\nBcc: x@y")));
    ASSERT_TRUE(notifier.waitUntilDelivered(10000)) << diagLog(dir).toStdString();

    ASSERT_EQ(http.received.size(), 2);
    const QJsonObject first = http.received[0];
    EXPECT_EQ(first["event"].toString(), "test-started");
    EXPECT_EQ(first["text"].toString(), "Test \"Gel 40 #7\" started on Unit 2.");
    EXPECT_EQ(first["unit"].toInt(), 2);
    EXPECT_EQ(first["test"].toString(), "Gel 40 #7");
    EXPECT_EQ(first["sequence"].toString(), "HT 300F");
    EXPECT_FALSE(first["station"].toString().isEmpty());
    EXPECT_TRUE(QDateTime::fromString(first["time"].toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(http.received[1]["event"].toString(), "test-ended");

    ASSERT_EQ(smtp.mails.size(), 1);  // the filter takes test-ended only
    const QByteArray& mail = smtp.mails[0].data;
    EXPECT_EQ(smtp.mails[0].to, QList<QByteArray>({"<ops@lab.example>", "<boss@lab.example>"}));
    EXPECT_TRUE(mail.contains("Subject: =?UTF-8?B?")) << mail.toStdString();
    // The line break in the text never becomes a header of its own.
    EXPECT_FALSE(mail.left(mail.indexOf("\r\n\r\n")).contains("Bcc:")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("event: test-ended\r\n"));
    EXPECT_EQ(notifier.queue().waiting(), 0);
}

TEST(Notifier, AReceiverDownAtTheEventAndUpLaterGetsItOnceAndTheFailureIsLogged) {
    ensureApp();
    TempWorkDir dir;
    HttpReceiver http;
    http.setMode(HttpReceiver::Mode::Refuse);
    const NotifySettings settings =
        NotifySettings::parse(("webhook " + http.url() + "\n").toUtf8(), dir.file("notify.txt"));
    Notifier notifier(settings, dir.path(), nullptr, fast());
    notifier.raise(event(EventKind::ShutDownLowViscosity, "Unit 2 shut down: viscosity below 50 cP."));
    notifier.raise(event(EventKind::TestStopped, "stopped"));
    ASSERT_TRUE(spinUntil([&] { return http.requests >= 3; }));
    http.setMode(HttpReceiver::Mode::Answer);
    ASSERT_TRUE(notifier.waitUntilDelivered(10000));
    ASSERT_EQ(http.received.size(), 2);
    EXPECT_EQ(http.received[0]["event"].toString(), "shut-down-low-viscosity");
    EXPECT_EQ(http.received[1]["event"].toString(), "test-stopped");
    EXPECT_TRUE(diagLog(dir).contains("HTTP 503")) << diagLog(dir).toStdString();
}

TEST(Notifier, AnEventNotYetDeliveredWhenTheProgramEndsIsDeliveredOnceByTheNextProgram) {
    ensureApp();
    TempWorkDir dir;
    HttpReceiver http;
    http.down();
    const NotifySettings settings =
        NotifySettings::parse(("webhook " + http.url() + "\n").toUtf8(), dir.file("notify.txt"));
    QString id;
    {
        Notifier before(settings, dir.path(), nullptr, fast());
        NotifyEvent ended = event(EventKind::TestEnded, "ended");
        id = ended.id;
        before.raise(ended);
        ASSERT_FALSE(before.waitUntilDelivered(300));
    }
    // The file of the program that ended, its lock gone with it.
    EXPECT_EQ(QDir(dir.path()).entryList({"R7716-notify-*.queue"}).size(), 1);
    http.up();
    Notifier after(settings, dir.path(), nullptr, fast());
    ASSERT_TRUE(after.waitUntilDelivered(10000)) << diagLog(dir).toStdString();
    ASSERT_EQ(http.received.size(), 1)
        << diagLog(dir).toStdString() << QDir(dir.path()).entryList().join(' ').toStdString();
    EXPECT_EQ(http.received[0]["id"].toString(), id);
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(http.received.size(), 1);
}

TEST(Notifier, APasswordIsNeverSentToAServerThatOffersNoEncryption) {
    ensureApp();
    TempWorkDir dir;
    SmtpSink smtp;
    writeFile(dir.file(SmtpCredentials::kFileName), (smtp.url() + " rheo s3cret\n").toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner);
    const NotifySettings settings = NotifySettings::parse(
        ("email " + smtp.url() + " rheo@lab ops@lab\n").toUtf8(), dir.file("notify.txt"));
    const DeliveryOutcome outcome =
        Channel::deliverNow(settings.channels[0], event(EventKind::NotifyTest, "check"), nullptr,
                            SmtpCredentials::read(dir.file(SmtpCredentials::kFileName)), 2000);
    EXPECT_FALSE(outcome.delivered);
    EXPECT_TRUE(outcome.detail.contains("STARTTLS")) << outcome.detail.toStdString();
    EXPECT_TRUE(smtp.mails.isEmpty());
    for (const QByteArray& c : smtp.commands) EXPECT_FALSE(c.toUpper().startsWith("AUTH")) << c.toStdString();
}
