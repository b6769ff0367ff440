/*
 * Pins down how a partner's URL field becomes a fetchable address and which finished addresses are
 * refused. Two parameterized suites feed tables of cases to partnerAddress and addressFault,
 * comparing the exact bytes of the address or the exact fault text. The two functions are tested
 * apart: an address can be built from an odd field without complaint, and control characters and
 * blanks are judged only on the result.
 */
#include "checker/fetch/PartnerAddress.h"

#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {

struct AddressCase {
    QString field;
    QByteArray address;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of AddressCase; failures then name the field.
void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << '"' << c.field.toStdString() << '"';
}

class PartnerAddressTest : public testing::TestWithParam<AddressCase>
{ };

TEST_P(PartnerAddressTest, BuildsTheAddressFromTheUrlField)
{
    EXPECT_EQ(partnerAddress(GetParam().field), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
        Fields, PartnerAddressTest,
        testing::Values(
                AddressCase{u"example.com/links.html"_s, "http://www.example.com/links.html"},
                AddressCase{u"www.example.com/links.html"_s, "http://www.example.com/links.html"},
                AddressCase{u"WwW.Example.com"_s, "http://WwW.Example.com"},
                AddressCase{u"http://example.com/a"_s, "http://example.com/a"},
                AddressCase{u"HTTPS://example.com/a"_s, "HTTPS://example.com/a"},
                AddressCase{u"hTtP://example.com"_s, "hTtP://example.com"},
                AddressCase{u""_s, "http://www."},
                AddressCase{u"wwwexample.com"_s, "http://www.wwwexample.com"},
                AddressCase{u"www"_s, "http://www.www"},
                AddressCase{u"http:/example.com"_s, "http://www.http:/example.com"},
                AddressCase{u"http//example.com"_s, "http://www.http//example.com"},
                AddressCase{u"ftp://example.com/"_s, "http://www.ftp://example.com/"},
                AddressCase{u"file:///etc/passwd"_s, "http://www.file:///etc/passwd"},
                // U+017F folds to "s" under Unicode rules; the scheme test is ASCII only.
                AddressCase{u"http\u017F://example.com"_s, "http://www.http\xC5\xBF://example.com"},
                AddressCase{u"b\u00FCcher.de/partner"_s,
                            "http://www.b\xC3\xBC"
                            "cher.de/partner"},
                AddressCase{u" www.example.com"_s, "http://www. www.example.com"}));

struct FaultCase {
    QByteArray address;
    bool faulty;
};

// Percent-encoding makes control bytes visible in the test output: a tab prints as %09.
void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.address.toPercentEncoding("/:?&=#.%").toStdString();
}

class AddressFaultTest : public testing::TestWithParam<FaultCase>
{ };

TEST_P(AddressFaultTest, RefusesControlCharactersAndBlanks)
{
    const QString fault = addressFault(GetParam().address);
    // An empty string is the answer for a sound address.
    if (GetParam().faulty)
        EXPECT_EQ(fault, u"address contains control characters or blanks"_s);
    else
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
}

// Bytes from 0x80 up pass, while 0x7F and those up to the blank are refused at any position. The
// last case gives its length, 23 + 1 + 4 = 28, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
        Addresses, AddressFaultTest,
        testing::Values(FaultCase{"http://www.example.com/a?b=c&d=%20#top", false},
                        FaultCase{"http://www.b\xC3\xBC"
                                  "cher.de/\xFF",
                                  false},
                        FaultCase{"http://www.", false},
                        FaultCase{"http://www.example.com/a b", true},
                        FaultCase{"http://www.example.com/a\tb", true},
                        FaultCase{"http://www.example.com/a\r\nX-Injected: 1", true},
                        FaultCase{"http://www.example.com/a\n", true},
                        FaultCase{"http://www.example.com/\x7F", true},
                        FaultCase{"http://www.example.com/\x01", true},
                        FaultCase{"\x1Fhttp://www.example.com/", true},
                        FaultCase{QByteArray("http://www.example.com/\0/etc", 28), true}));

} // namespace
