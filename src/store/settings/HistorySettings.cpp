#include "store/settings/HistorySettings.h"

#include "store/settings/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace Quorvane {

using namespace Qt::StringLiterals;

bool HistorySettings::isKeepDays(const QString& text, int* days)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > kMostKeepDays)
        return false;
    if (days)
        *days = value;
    return true;
}

int HistorySettings::keepDays(const QString& folder)
{
    const QString file = Settings::path(folder);
    if (!QFileInfo::exists(file))
        return kKeepEverything;
    const QSettings settings(file, QSettings::IniFormat);
    int days = kKeepEverything;
    return isKeepDays(settings.value(u"history/keep_days"_s).toString(), &days) ? days
                                                                                : kKeepEverything;
}

bool HistorySettings::countEqual(const QString& folder)
{
    const QString file = Settings::path(folder);
    if (!QFileInfo::exists(file))
        return true;
    const QSettings settings(file, QSettings::IniFormat);
    const QString value = settings.value(u"history/count_equal"_s).toString().trimmed().toLower();
    return value != u"false"_s && value != u"0"_s && value != u"no"_s;
}

} // namespace Quorvane
