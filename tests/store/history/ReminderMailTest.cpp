#include "store/history/ReminderMail.h"
#include "store/history/PartnerEvents.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

const ReminderMail::Facts kFacts{u"Zoë & \"Bob\""_s,
                                 u"http://www.acme.example/"_s,
                                 u"http://www.acme.example/links?a=1&b=2#top"_s,
                                 u"2026-11-02"_s,
                                 u"http://my.localhost/"_s,
                                 u"<a href=\"http://my.localhost/\">{page}</a>"_s};

TEST(ReminderMail, FillsEachPlaceholderOnce)
{
    struct Row {
        const char* name;
        QString text;
        QString filled;
    } rows[] = {
            {"every placeholder", u"{contact}|{site}|{page}|{missing_since}|{my_page}"_s,
             u"Zoë & \"Bob\"|http://www.acme.example/|http://www.acme.example/links?a=1&b=2#top|"
             u"2026-11-02|http://my.localhost/"_s},
            {"a fact naming a placeholder stays as it is", u"{link_html}"_s,
             u"<a href=\"http://my.localhost/\">{page}</a>"_s},
            {"unknown braces stay", u"{contacts} {} { {x"_s, u"{contacts} {} { {x"_s},
            {"doubled braces keep the outer ones", u"{{contact}}"_s, u"{Zoë & \"Bob\"}"_s},
            {"no placeholder", u"Dear partner"_s, u"Dear partner"_s},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReminderMail::fill(row.text, kFacts), row.filled) << row.name;
}

TEST(ReminderMail, RefusesWhatIsNotOneAddress)
{
    struct Row {
        QString address;
        bool usable;
    } rows[] = {
            {u"zoe@example.com"_s, true},
            {u"zoë.ünal@exämple.de"_s, true},
            {u""_s, false},
            {u"-x@example.com"_s, false},
            {u"--help"_s, false},
            {u"a@b.example, c@d.example"_s, false},
            {u"a b@c.example"_s, false},
            {u"zoe@"_s, false},
            {u"@example.com"_s, false},
            {u"a@b.example?cc=eve@x.example"_s, false},
            {u"a@b.example\nBcc: x"_s, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReminderMail::addressFault(row.address).isEmpty(), row.usable)
                << row.address.toStdString();
}

TEST(ReminderMail, MailtoEncodesEveryFieldAndReadsBackTheSame)
{
    ReminderMail mail{u"zoe@example.com"_s, u"Our link & yours? #1 \"soon\" — Zoë"_s,
                      u"Line one & two?\nsee <a href=\"x?a=1&b=2#c\">ü</a>"_s};
    const QByteArray uri = mail.mailtoUri();
    EXPECT_TRUE(uri.startsWith("mailto:zoe@example.com?subject=")) << uri.toStdString();
    // The separators are the only '?' and '&', and there is no fragment.
    EXPECT_EQ(uri.count('?'), 1) << uri.toStdString();
    EXPECT_EQ(uri.count('&'), 1) << uri.toStdString();
    EXPECT_FALSE(uri.contains('#')) << uri.toStdString();
    EXPECT_FALSE(uri.contains(' ')) << uri.toStdString();
    EXPECT_FALSE(uri.contains('"')) << uri.toStdString();
    // Line breaks go as CR LF (RFC 6068).
    EXPECT_TRUE(uri.contains("%0D%0A")) << uri.toStdString();
    const QUrl url = QUrl::fromEncoded(uri);
    const QUrlQuery query(url);
    EXPECT_EQ(url.path(), mail.to);
    EXPECT_EQ(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded), mail.subject);
    EXPECT_EQ(query.queryItemValue(u"body"_s, QUrl::FullyDecoded),
              QString(mail.body).replace(u"\n"_s, u"\r\n"_s));
}

TEST(ReminderMail, TheLinkHtmlIsTheLatestKept)
{
    HistoryEntry found;
    found.link = R"({"count":1,"html":"<a href=\"http://my.localhost/\">old</a>"})";
    HistoryEntry newer;
    newer.link = R"({"count":1,"html":"<a href=\"http://my.localhost/\">new</a>"})";
    HistoryEntry missing;
    missing.link = R"({"count":0,"html":null})";
    HistoryEntry failed; // no report at all
    EXPECT_EQ(ReminderMail::lastLinkHtml({found, newer, missing, failed}),
              u"<a href=\"http://my.localhost/\">new</a>"_s);
    EXPECT_EQ(ReminderMail::lastLinkHtml({missing, failed}), QString());
}

TEST(ReminderMail, TheRequestSaysHowLongTheLinkHasBeenMissingSince)
{
    const QDateTime asked(QDate(2026, 12, 1), QTime(12, 0));
    HistoryStanding missing;
    missing.known = false;
    missing.since = asked.addDays(-30);
    HistoryStanding back;
    back.known = true;
    back.since = asked.addDays(5);
    HistoryStanding foundBefore;
    foundBefore.known = true;
    foundBefore.since = asked.addDays(-1);
    struct Row {
        const char* name;
        HistoryStanding standing;
        QDate today;
        QString words;
    } rows[] = {
            {"still missing", missing, QDate(2026, 12, 14),
             u"asked on 2026-12-01, no link for 13 days since"_s},
            {"asked today", missing, QDate(2026, 12, 1),
             u"asked on 2026-12-01, no link for 0 days since"_s},
            {"never checked", HistoryStanding{}, QDate(2026, 12, 3),
             u"asked on 2026-12-01, no link for 2 days since"_s},
            {"link back", back, QDate(2026, 12, 14),
             u"asked on 2026-12-01, link back since 2026-12-06"_s},
            {"found before the request", foundBefore, QDate(2026, 12, 4),
             u"asked on 2026-12-01, link found since 2026-11-30"_s},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PartnerEvents::askedWords(asked.toUTC(), row.standing, row.today), row.words)
                << row.name;
}

} // namespace
