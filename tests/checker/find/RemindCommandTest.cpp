#include "cli/CliRun.h"
#include "fixtures/FakeMailProgram.h"
#include "fixtures/LoopbackHttpServer.h"
#include "support/HistoryText.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDate>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The name holds both kinds of quote, '&', '#' and '?', which have a meaning in SQL, HTML or
// addresses. Statements here therefore bind it as a parameter and do not paste it into their text.
const QString kName = u"Ann & Bob's \"Shop\" #1?"_s;
// The letters outside ASCII and the '&' have to survive both ways of handing over a mail, as plain
// arguments and inside a mailto: address.
const QString kContact = u"Zoë Ünal & Co"_s;
// The address carries a query and a fragment, so a mailto: address that left '&' or '#' unescaped
// would be cut or split there.
const QString kLongCheck = u"<a href=\"http://www.my.localhost/?a=1&b=2#top\">Më &amp; you</a>"_s;
// The link as the partner's page wrote it, which is not quite the code agreed on.
const QByteArray kLinkOnPage
        = "<a class=\"partner\" href=\"http://www.my.localhost/\">My Example &amp; \"co\" ü</a>";

class RemindCommand : public testing::Test
{
protected:
    // The partner has to be in the table before setEmail(), which updates its row and would
    // otherwise change nothing.
    void SetUp() override
    {
        folder.createTable();
        TableSql::addPartner(folder.path(), kName,
                             QString::fromUtf8(partner.partnerField("/links")), u"Acme"_s,
                             kLongCheck);
        setEmail(u"zoe@example.com"_s);
        // The bars keep the filled values apart, so a test can check each slot by its place in the
        // body.
        folder.writeFile(u"quorvane.ini"_s,
                         "[reminder]\n"
                         "subject=\"Link for {contact} on {site}\"\n"
                         "body=\"{page}|{missing_since}|{my_page}|{link_html}\"\n");
    }
    // Sets the contact's name along with the address, so every call leaves the same name and only
    // the address varies.
    void setEmail(const QString& email)
    {
        TableSql::exec(folder.path(),
                       u"UPDATE Pellora SET ContactName = ?, Contactemail = ? WHERE Name = ?"_s,
                       {kContact, email, kName});
    }
    // One check that finds the link as the page writes it, then one that misses it.
    void loseTheLink()
    {
        // The answers are handed out in the order of the requests for /links, so the first check
        // gets the page with the link and the second the page without it.
        partner.serveInTurn(
                "/links",
                {LoopbackHttpServer::page("<html><body><p>Acme</p>" + kLinkOnPage
                                          + "</body></html>"),
                 LoopbackHttpServer::page("<html><body><p>We redesigned.</p></body></html>")});
        // The exit codes confirm the setup: 0 while the link is there, 1 once it is missing.
        ASSERT_EQ(CliRun::in(folder.path(), {u"check"_s}).exitCode, 0);
        ASSERT_EQ(CliRun::in(folder.path(), {u"check"_s}).exitCode, 1);
    }
    QVariantList askedEvents() const
    {
        // The table of events may not exist as long as nothing was recorded. Selecting from it
        // would then be an error, so its absence counts as no events.
        if (TableSql::column(folder.path(),
                             u"SELECT 1 FROM sqlite_master WHERE name = "
                             u"'PartnerEvent'"_s)
                    .isEmpty())
            return {};
        return TableSql::column(folder.path(),
                                u"SELECT new_value FROM PartnerEvent WHERE kind = 'asked'"_s);
    }

    TestFolder folder;
    LoopbackHttpServer partner;
};

TEST_F(RemindCommand, XdgEmailGetsTheFilledMailWithTheLinkAsLastFound)
{
    // Both checks have to come before the reminder: the first supplies the link code to quote, the
    // second the date since when it is missing.
    loseTheLink();
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false);
    const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString site = QString::fromUtf8("http://www." + partner.partnerField("/"));
    const QString page = QString::fromUtf8("http://www." + partner.partnerField("/links"));
    // The whole list is compared, so the order counts too: the options first, the address last.
    // The link is quoted as the page wrote it, with its "&amp;" kept, while {my_page} is the
    // address from the agreed code.
    EXPECT_EQ(xdgEmail.arguments(),
              (QStringList{u"--utf8"_s, u"--subject"_s,
                           u"Link for "_s + kContact + u" on "_s + site, u"--body"_s,
                           page + u'|' + QDate::currentDate().toString(Qt::ISODate)
                                   + u"|http://www.my.localhost/?a=1&b=2#top|"_s
                                   + QString::fromUtf8(kLinkOnPage),
                           u"zoe@example.com"_s}));
    EXPECT_EQ(run.out,
              "Opened a mail to zoe@example.com asking '" + kName.toUtf8()
                      + "' for the link back\n");
    EXPECT_EQ(askedEvents(), QVariantList{u"zoe@example.com"_s});
    // The history shows the request after the checks.
    const CliRun history = CliRun::in(folder.path(), {u"history"_s, u"--name"_s, kName});
    const QList<QByteArray> lines = HistoryText::checkLines(history.out);
    // Two checks and one request make three lines, with the request last.
    ASSERT_EQ(lines.size(), 3) << history.out.toStdString();
    // The second check ran today, so the link has been missing for 0 days.
    EXPECT_TRUE(lines.at(2).endsWith("\t" + kName.toUtf8() + "\tasked on "
                                     + QDate::currentDate().toString(Qt::ISODate).toUtf8()
                                     + ", no link for 0 days since"))
            << lines.at(2).toStdString();
    // And so does the report, beside the partner's verdict.
    const CliRun report = CliRun::in(folder.path(), {u"report"_s, u"-"_s});
    EXPECT_TRUE(report.out.contains("<div class=\"since\">asked on "
                                    + QDate::currentDate().toString(Qt::ISODate).toUtf8()
                                    + ", no link for 0 days since</div>"))
            << report.out.toStdString();
}

TEST_F(RemindCommand, WithoutXdgEmailAMailtoAddressGoesToXdgOpen)
{
    const FakeMailProgram xdgOpen(folder, u"xdg-open"_s, true);
    const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList arguments = xdgOpen.arguments();
    ASSERT_EQ(arguments.size(), 1);
    // An encoded address is plain ASCII, so the conversion to Latin-1 loses nothing.
    const QByteArray uri = arguments.at(0).toLatin1();
    EXPECT_TRUE(uri.startsWith("mailto:zoe@example.com?subject=")) << uri.toStdString();
    // A bare '#' would start a fragment, and the rest of the mail would no longer belong to the
    // query.
    EXPECT_FALSE(uri.contains('#')) << uri.toStdString();
    // The one '&' left separates subject from body. Those in the contact's name, in the page's
    // address and in the link code have to be escaped.
    EXPECT_EQ(uri.count('&'), 1) << uri.toStdString();
    const QUrlQuery query{QUrl::fromEncoded(uri)};
    // Full decoding turns the escapes back into characters, so the comparison is with the text a
    // reader of the mail would see.
    EXPECT_EQ(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded),
              u"Link for "_s + kContact + u" on http://www."_s
                      + QString::fromUtf8(partner.partnerField("/")));
    // Never checked: no date, in a template without sentences to leave out, and the agreed
    // code stands for the link.
    EXPECT_TRUE(
            query.queryItemValue(u"body"_s, QUrl::FullyDecoded)
                    .endsWith(u"|not known|http://www.my.localhost/?a=1&b=2#top|"_s + kLongCheck))
            << query.queryItemValue(u"body"_s, QUrl::FullyDecoded).toStdString();
}

// The e-mail field as people fill it in: with the name before the address, or with the
// mailto: of a link copied from a page.
TEST_F(RemindCommand, AnAddressWithANameOrAMailtoIsTheAddress)
{
    for (const QString& typed :
         {u"Zoë Ünal <zoe@example.com>"_s, u" mailto:zoe@example.com"_s,
          u"MAILTO:zoe@example.com"_s, u"\"Zoë\" <mailto:zoe@example.com>"_s}) {
        setEmail(typed);
        const FakeMailProgram xdgOpen(folder, u"xdg-open"_s, true);
        const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});
        ASSERT_EQ(run.exitCode, 0) << typed.toStdString() << ": " << run.err.toStdString();
        ASSERT_EQ(xdgOpen.arguments().size(), 1);
        // Since "?subject=" has to follow directly, a name, a bracket or a second "mailto:" left
        // in the address would fail here.
        EXPECT_TRUE(xdgOpen.arguments().at(0).startsWith(u"mailto:zoe@example.com?subject="_s))
                << xdgOpen.arguments().at(0).toStdString();
    }
}

TEST_F(RemindCommand, RefusesWithoutAUsableAddressAndStartsNothing)
{
    // The address is passed as a bare argument, so one that begins with '-' could be read as an
    // option by the mail program. The last row holds two addresses where one is expected.
    struct Row {
        QString email;
        const char* error;
    } rows[] = {
            {u""_s, "has no e-mail address"},
            {u"-oProxyCommand=x@example.com"_s, "cannot begin with '-'"},
            {u"zoe@example.com, eve@example.com"_s, "is not one e-mail address"},
    };
    // Set up once before the loop, so called() below answers for all three runs.
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false);
    for (const Row& row : rows) {
        setEmail(row.email);
        const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});
        EXPECT_EQ(run.exitCode, 2) << row.error;
        EXPECT_TRUE(run.err.contains(row.error)) << run.err.toStdString();
    }
    EXPECT_FALSE(xdgEmail.called());
    EXPECT_TRUE(askedEvents().isEmpty());
}

// The last check found the link: there is nothing to ask for, and the tool says so.
TEST_F(RemindCommand, RefusesToAskForALinkTheLastCheckFound)
{
    partner.serve(
            "/links",
            LoopbackHttpServer::page("<html><body><p>Acme</p>" + kLinkOnPage + "</body></html>"));
    // This check stores the find that the refusal below rests on.
    ASSERT_EQ(CliRun::in(folder.path(), {u"check"_s}).exitCode, 0);
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false);

    const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});

    EXPECT_EQ(run.exitCode, 2);
    // The expected text begins with the quote that closes the partner's name.
    EXPECT_TRUE(run.err.contains("' carried the link at its last check, on "
                                 + QDate::currentDate().toString(Qt::ISODate).toUtf8()
                                 + ": there is no link to ask for"))
            << run.err.toStdString();
    EXPECT_FALSE(xdgEmail.called());
    EXPECT_TRUE(askedEvents().isEmpty());
}

// The default templates filled for a partner never checked and without a preferred code: the
// sentence of since when is left out, and what the mail would lack is named with what to set.
TEST_F(RemindCommand, TheDefaultMailLeavesNoSlotEmpty)
{
    // Empties the settings written by SetUp(), so the built-in templates apply.
    folder.writeFile(u"quorvane.ini"_s, "");
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false);
    const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList arguments = xdgEmail.arguments();
    // The six are --utf8, --subject, the subject, --body, the body and the address, which puts the
    // subject at 2 and the body at 4.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.at(2),
              u"Our link exchange: the link to http://www.my.localhost/?a=1&b=2#top"_s);
    const QString body = arguments.at(4);
    EXPECT_FALSE(body.contains(u"missing since"_s)) << body.toStdString();
    // A brace left in the body would be a slot that was not filled; the link code itself has none.
    EXPECT_FALSE(body.contains(u"{"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"the link to my site http://www.my.localhost/?a=1&b=2#top. Perhaps "
                              u"it was lost"_s))
            << body.toStdString();
    // The code stands in a paragraph of its own, between blank lines.
    EXPECT_TRUE(body.contains(u"page:\n\n"_s + kLongCheck + u"\n\n"_s)) << body.toStdString();

    // The address of my page is taken from this code, so without it {my_page} has no value and the
    // same command that just worked is refused.
    TableSql::exec(folder.path(), u"UPDATE Pellora SET LongCheck = NULL WHERE Name = ?"_s, {kName});
    const CliRun without = CliRun::in(folder.path(), {u"remind"_s, kName});
    EXPECT_EQ(without.exitCode, 2);
    EXPECT_TRUE(without.err.contains("the reminder's {my_page} would be empty: give the partner a "
                                     "preferred HTML code (LongCheck) with the link to your page, "
                                     "or put it into long.txt"))
            << without.err.toStdString();
}

TEST_F(RemindCommand, AMailProgramThatFailsKeepsNoRequest)
{
    const FakeMailProgram xdgEmail(folder, u"xdg-email"_s, false, 3);
    const CliRun run = CliRun::in(folder.path(), {u"remind"_s, kName});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("could not open the mail")) << run.err.toStdString();
    // The program was started and still no request is kept, so the event depends on how the
    // program ended and not on the attempt.
    EXPECT_TRUE(xdgEmail.called());
    EXPECT_TRUE(askedEvents().isEmpty());
}

} // namespace

// A preferred code far longer than a mail program's arguments can carry (here 2,000,000
// characters) is quoted by its start with a note, and the mail still opens, through xdg-email
// and through a mailto: address alike.
TEST_F(RemindCommand, AnEnormousCodeIsQuotedShortenedWithANote)
{
    // The code is 2,000,039 characters long: 35 for the opening tag, 2,000,000 for the text and 4
    // for the closing tag.
    const QString enormous
            = u"<a href=\"http://www.my.localhost/\">"_s + QString(2000000, u'x') + u"</a>"_s;
    for (const bool withXdgEmail : {true, false}) {
        // Each pass has a folder of its own with just one of the two programs set up in it. No
        // settings file is written there, so the built-in templates apply.
        TestFolder own;
        own.createTable();
        TableSql::addPartner(own.path(), kName, QString::fromUtf8(partner.partnerField("/links")),
                             u"Acme"_s, enormous);
        TableSql::exec(own.path(), u"UPDATE Pellora SET Contactemail = ? WHERE Name = ?"_s,
                       {u"zoe@example.com"_s, kName});
        const FakeMailProgram mailer(own, withXdgEmail ? u"xdg-email"_s : u"xdg-open"_s,
                                     !withXdgEmail);
        const CliRun run = CliRun::in(own.path(), {u"remind"_s, kName});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList arguments = mailer.arguments();
        ASSERT_EQ(arguments.size(), withXdgEmail ? 6 : 1);
        // The body is the fifth argument of xdg-email, but a decoded part of the single address
        // given to xdg-open.
        const QString body = withXdgEmail ? arguments.at(4)
                                          : QUrlQuery(QUrl::fromEncoded(arguments.at(0).toLatin1()))
                                                    .queryItemValue(u"body"_s, QUrl::FullyDecoded);
        // Linux commonly refuses to start a program with a single argument of 128 KiB or more. The
        // bound here is on all arguments together, and for the mailto: address it covers the
        // escapes, which make the text longer.
        EXPECT_LT(arguments.join(u' ').size(), 128 * 1024);
        EXPECT_TRUE(body.contains(enormous.left(3000))) << body.left(200).toStdString();
        // The note counts what lies beyond the first 4,000 characters: 2,000,039 - 4,000 =
        // 1,996,039.
        EXPECT_TRUE(
                body.contains(u"\n[the code goes on for %1 more characters, left out here]"_s.arg(
                        enormous.size() - 4000)))
                << body.right(200).toStdString();
    }
}
