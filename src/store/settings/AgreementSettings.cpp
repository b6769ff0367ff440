#include "store/settings/AgreementSettings.h"

#include "store/settings/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace Quorvane {

using namespace Qt::StringLiterals;

int AgreementSettings::answerDays(const QString& folder)
{
    const QString file = Settings::path(folder);
    if (!QFileInfo::exists(file))
        return kDefaultAnswerDays;
    const QSettings settings(file, QSettings::IniFormat);
    bool ok = false;
    const int days = settings.value(u"agreement/answer_days"_s).toString().trimmed().toInt(&ok);
    return ok && days >= 1 && days <= kMostAnswerDays ? days : kDefaultAnswerDays;
}

} // namespace Quorvane
