#include "store/settings/AgreementSettings.h"
#include "store/settings/Settings.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

TEST(AgreementSettingsFile, AnswerDaysAndTheCrawlersLookAreReadAndWhatCannotBeUsedKeepsTheDefault)
{
    struct Row {
        const char* name;
        QByteArray file; // empty: no file at all
        int answerDays;
        bool crawlerLook;
        const char* problem; // empty when none
    } rows[] = {
            {"no file", {}, 14, false, ""},
            {"both given", "[agreement]\nanswer_days=7\n[crawler]\nlook=true\n", 7, true, ""},
            {"a year", "[agreement]\nanswer_days=365\n", 365, false, ""},
            {"zero days", "[agreement]\nanswer_days=0\n", 14, false, ""},
            {"too many days", "[agreement]\nanswer_days=366\n", 14, false, ""},
            {"not a number", "[agreement]\nanswer_days=soon\n", 14, false, ""},
            {"look said otherwise", "[crawler]\nlook=yes\n", 14, false,
             "crawler/look: 'yes' is neither true nor false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestFolder folder;
        if (!row.file.isEmpty())
            folder.writeFile(u"quorvane.ini"_s, row.file);
        EXPECT_EQ(AgreementSettings::answerDays(folder.path()), row.answerDays);
        const Settings::Read read = Settings::read(folder.path());
        EXPECT_EQ(read.client.crawlerLook, row.crawlerLook);
        if (*row.problem == '\0')
            EXPECT_TRUE(read.problems.isEmpty()) << read.problems.join(u"; "_s).toStdString();
        else
            EXPECT_TRUE(read.problems.join(u"; "_s).contains(QString::fromUtf8(row.problem)))
                    << read.problems.join(u"; "_s).toStdString();
    }
}

} // namespace
