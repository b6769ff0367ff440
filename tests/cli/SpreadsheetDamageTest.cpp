#include "store/csv/SpreadsheetDamage.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

struct DamageCase {
    const char* name;
    QString stored;
    QString read;
    std::optional<QString> damage;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpreadsheetDamageTest : public testing::TestWithParam<DamageCase>
{ };

TEST_P(SpreadsheetDamageTest, TellsWhatASpreadsheetMadeOfAValueFromAChange)
{
    EXPECT_EQ(SpreadsheetDamage::of(GetParam().stored, GetParam().read), GetParam().damage);
}

INSTANTIATE_TEST_SUITE_P(
        Values, SpreadsheetDamageTest,
        testing::Values(
                DamageCase{"LeadingZeroDropped", u"030123456"_s, u"30123456"_s,
                           u"leading zeros dropped"_s},
                DamageCase{"LeadingZerosDropped", u"007"_s, u"7"_s, u"leading zeros dropped"_s},
                DamageCase{"PlusDropped", u"+4930123456"_s, u"4930123456"_s, u"its + dropped"_s},
                DamageCase{"ExponentForm", u"12345678901234567890"_s, u"1.23456789012346E+019"_s,
                           u"the number turned to exponent form"_s},
                DamageCase{"ExponentFormShort", u"12345678901234567"_s, u"1.23456789012346E+016"_s,
                           u"the number turned to exponent form"_s},
                DamageCase{"RoundedTo15Digits", u"12345678901234567890"_s,
                           u"12345678901234600000"_s, u"the number rounded to 15 digits"_s},
                DamageCase{"DayAndMonthAsADate", u"1/2"_s, u"01/02/26"_s, u"turned into a date"_s},
                DamageCase{"DayAndMonthAsAnIsoDate", u"1-2"_s, u"2026-01-02"_s,
                           u"turned into a date"_s},
                DamageCase{"DayAndMonthNamed", u"2-1"_s, u"2-Jan"_s, u"turned into a date"_s},
                // Changes a person makes.
                DamageCase{"AnotherNumber", u"030123456"_s, u"030123457"_s, std::nullopt},
                DamageCase{"ZerosAdded", u"7"_s, u"007"_s, std::nullopt},
                DamageCase{"AnotherExponent", u"12345678901234567890"_s, u"1.23456789012346E+018"_s,
                           std::nullopt},
                DamageCase{"OtherDigitsInExponentForm", u"12345678901234567890"_s,
                           u"9.87654321098765E+019"_s, std::nullopt},
                DamageCase{"AnotherDate", u"1-2"_s, u"2026-03-04"_s, std::nullopt},
                DamageCase{"Text", u"Acme 030"_s, u"Acme 30"_s, std::nullopt},
                DamageCase{"Same", u"030"_s, u"030"_s, std::nullopt},
                DamageCase{"Emptied", u"030"_s, QString(), std::nullopt}),
        [](const testing::TestParamInfo<DamageCase>& instance) {
            return std::string(instance.param.name);
        });

} // namespace
