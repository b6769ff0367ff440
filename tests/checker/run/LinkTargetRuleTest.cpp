// A partner's page chooses the addresses it links to; the run fetches a link's target only where
// a site looked for is, and reaches this machine or a private network only when that site is
// there itself.
#include "checker/run/LinkTargetRule.h"

#include <gtest/gtest.h>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

// One row of the table below. The text in what also becomes the test's name, so it must be unique
// among the rows and hold only letters, digits and underscores.
struct TargetCase {
    const char* what;
    const char* target;
    QList<const char*> sites;
    const char* refusal; // empty when fetched
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TargetCase. Without it a failure would print the row as raw bytes.
void PrintTo(const TargetCase& row, std::ostream* os)
{
    *os << row.what;
}

class LinkTargets : public ::testing::TestWithParam<TargetCase>
{ };

} // namespace

TEST_P(LinkTargets, AreFetchedOnlyWhereTheHostAndPortAreASiteLookedFor)
{
    // A row without sites leaves this list empty, and the rule must then refuse every target.
    QList<QUrl> sites;
    for (const char* site : GetParam().sites)
        sites.append(QUrl(QString::fromUtf8(site)));
    // The refusal is compared word for word, so rewording it in the rule breaks these rows. A null
    // QString equals an empty one, so either counts as fetched.
    EXPECT_EQ(LinkTargetRule::refusal(QUrl(QString::fromUtf8(GetParam().target)), sites),
              QString::fromUtf8(GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P(
        Table, LinkTargets,
        ::testing::Values(TargetCase{"same_host_and_port",
                                     "http://127.0.0.1:35002/x",
                                     {"http://127.0.0.1:35002/"},
                                     ""},
                          TargetCase{"another_port_of_the_same_host",
                                     "http://127.0.0.1:35003/admin/delete?id=1",
                                     {"http://127.0.0.1:35002/"},
                                     "not fetched: port 35003 is not the site's"},
                          TargetCase{"an_explicit_port_beside_the_default_one",
                                     "http://me.example:8080/",
                                     {"http://me.example/"},
                                     "not fetched: port 8080 is not the site's"},
                          TargetCase{"https_for_http_at_their_default_ports",
                                     "https://www.me.example/p",
                                     {"http://me.example/"},
                                     ""},
                          TargetCase{"the_default_port_written_out",
                                     "http://me.example:80/",
                                     {"http://www.me.example/"},
                                     ""},
                          TargetCase{"one_of_several_sites",
                                     "http://two.example:81/",
                                     {"http://one.example/", "http://two.example:81/"},
                                     ""},
                          TargetCase{"a_site_not_looked_for",
                                     "http://other.example/",
                                     {"http://me.example/"},
                                     "not fetched: not a site looked for"},
                          TargetCase{"no_sites_at_all",
                                     "http://me.example/",
                                     {},
                                     "not fetched: not a site looked for"}),
        [](const ::testing::TestParamInfo<TargetCase>& row) { return row.param.what; });

TEST(LinkTargetRule, OnlyASiteOnThisMachineOrAPrivateNetworkMayBeReachedThere)
{
    for (const char* host : {"http://127.0.0.1:35002/", "http://localhost/", "http://me.localhost/",
                             "http://10.1.2.3/", "http://172.20.0.1/", "http://192.168.1.1/",
                             "http://169.254.1.1/", "http://[::1]:8080/", "http://[fd00::1]/"})
        EXPECT_TRUE(LinkTargetRule::mayReachPrivate(QUrl(QString::fromUtf8(host)))) << host;
    for (const char* host : {"http://me.example/", "http://8.8.8.8/", "http://172.32.0.1/",
                             "http://[2001:db8::1]/", "http://localhost.example/"})
        EXPECT_FALSE(LinkTargetRule::mayReachPrivate(QUrl(QString::fromUtf8(host)))) << host;
}
