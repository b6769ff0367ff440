#pragma once

#include "cli/HtmlReport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Partner texts as a hostile or merely unusual table holds them: markup that would run or
// inject if written raw, text that already looks escaped, quotes for attributes, arg markers,
// and characters beyond ASCII.
QStringList hostileTexts();

// A moment of the sample history: the base time plus the given number of hours, in UTC.
QDateTime sampleTime(int hours);

// A check that found (true), missed (false) or could not be made (nullopt, with the reason).
Quorvane::ReportCheck sampleCheck(int hours, std::optional<bool> found, const QString& reason = {});

// A partner whose every text is the one given: name, URL, the reason of its failed latest
// check, and the anchor of a followed link, with a few checks before it.
Quorvane::ReportPartner partnerOfText(const QString& text);

// The local date-time the page shows for a moment.
QString shownTime(const QDateTime& when);
