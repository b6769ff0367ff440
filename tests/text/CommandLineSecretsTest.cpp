// The credentials of a --proxy address are overwritten in the program's own arguments, and given
// back to the arguments it reads; nothing else is touched.
#include "text/CommandLineSecrets.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quorvane;
using namespace Qt::StringLiterals;

namespace {

struct SecretCase {
    const char* what;
    std::vector<std::string> given;
    std::vector<std::string> shown; // what the process list then shows
};

void PrintTo(const SecretCase& row, std::ostream* os)
{
    *os << row.what;
}

class Secrets : public ::testing::TestWithParam<SecretCase>
{ };

} // namespace

TEST_P(Secrets, AreBlankedInTheArgumentsAndGivenBackToTheProgram)
{
    std::vector<std::string> memory = GetParam().given;
    std::vector<char*> argv;
    QStringList given;
    for (std::string& each : memory) {
        argv.push_back(each.data());
        given.append(QString::fromStdString(each));
    }
    const CommandLineSecrets secrets = CommandLineSecrets::hide(int(argv.size()), argv.data());
    QStringList shown;
    for (const char* each : argv)
        shown.append(QString::fromUtf8(each));
    QStringList expected;
    for (const std::string& each : GetParam().shown)
        expected.append(QString::fromStdString(each));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(secrets.restored(shown), given);
}

INSTANTIATE_TEST_SUITE_P(
        Table, Secrets,
        ::testing::Values(
                SecretCase{"separate_value",
                           {"quorvane-cli", "check", "--proxy", "http://user:pass@host:3128"},
                           {"quorvane-cli", "check", "--proxy", "http://****:****@host:3128"}},
                SecretCase{"value_after_equals",
                           {"quorvane-cli", "check", "--proxy=socks5h://u:p@w@host:1080/"},
                           {"quorvane-cli", "check", "--proxy=socks5h://*:***@host:1080/"}},
                SecretCase{"user_without_password",
                           {"quorvane-cli", "check", "--proxy", "http://agent@host:3128"},
                           {"quorvane-cli", "check", "--proxy", "http://*****@host:3128"}},
                SecretCase{"no_credentials",
                           {"quorvane-cli", "check", "--proxy", "http://host:3128/a@b"},
                           {"quorvane-cli", "check", "--proxy", "http://host:3128/a@b"}},
                SecretCase{"after_the_end_of_options",
                           {"quorvane-cli", "find", "--", "--proxy", "http://u:p@host:1"},
                           {"quorvane-cli", "find", "--", "--proxy", "http://u:p@host:1"}},
                SecretCase{"other_options_alike",
                           {"quorvane-cli", "check", "--proxyx", "http://u:p@host:1"},
                           {"quorvane-cli", "check", "--proxyx", "http://u:p@host:1"}}),
        [](const ::testing::TestParamInfo<SecretCase>& row) { return row.param.what; });
