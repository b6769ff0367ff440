#pragma once

#include <QString>

namespace Quorvane {

// What quorvane.ini says of the partners' agreements:
//
//   [agreement]
//   answer_days=14             (days a request for the link back may go unanswered before
//                               the report and --notify say so, 1 to 365)
//
// A missing or unusable value reads as the default.
class AgreementSettings
{
public:
    static constexpr int kDefaultAnswerDays = 14;
    static constexpr int kMostAnswerDays = 365;

    static int answerDays(const QString& folder);
};

} // namespace Quorvane
