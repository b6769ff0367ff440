/*
 * Builds fixed report data from one text and one UTC base moment, so the moments are the same in
 * each run. partnerOfText spreads a text, such as one from hostileTexts, over a partner and takes
 * its history from sampleCheck, which dates checks through sampleTime. shownTime depends on the
 * machine's time zone.
 */
#include "report/ReportSamples.h"

using namespace Qt::StringLiterals;
using Quorvane::ReportCheck;
using Quorvane::ReportPartner;
using Quorvane::StatusCode;

QStringList hostileTexts()
{
    return {
            u"<script>alert(1)</script>"_s,
            u"\"><img src=x onerror=alert(1)>"_s,
            u"'><svg onload=alert(1)><title>x"_s,
            u"</title></svg></td></tr><script>alert(2)</script>"_s,
            u"&amp; &lt;b&gt; &#39;"_s,
            u"\"double\" and 'single' quotes"_s,
            u"M\u00fcller & S\u00f6hne"_s,
            u"\U0001F517 Links \U0001F600 \u65e5\u672c"_s,
            u"100% %1 %2 %3 sure"_s,
            u"javascript:alert(3)"_s,
            u"tab\there"_s,
    };
}

QDateTime sampleTime(int hours)
{
    return QDateTime(QDate(2026, 12, 1), QTime(6, 30), Qt::UTC).addSecs(hours * 3600LL);
}

ReportCheck sampleCheck(int hours, std::optional<bool> found, const QString& reason)
{
    ReportCheck check;
    check.checked = sampleTime(hours);
    check.found = found;
    check.reason = reason;
    // This asks whether the optional holds a value, not whether the value is true: an engaged
    // false goes on to NeitherFound.
    if (!found)
        check.code = StatusCode::MinimumMissing;
    else
        check.code = *found ? StatusCode::BothFound : StatusCode::NeitherFound;
    return check;
}

ReportPartner partnerOfText(const QString& text)
{
    ReportPartner partner;
    partner.name = text;
    partner.url = text;
    partner.checked = true;
    partner.code = StatusCode::MinimumMissing;
    partner.reason = text;
    partner.link.made = true;
    partner.link.sites = QStringList{u"example.org"_s};
    partner.link.count = 1;
    partner.link.anchor = text;
    // Runs from 06:30 UTC on 1 December to the same time on 3 December; only the last check
    // carries the text.
    partner.recent = {sampleCheck(0, true), sampleCheck(24, false), sampleCheck(48, {}, text)};
    return partner;
}

QString shownTime(const QDateTime& when)
{
    return when.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}
