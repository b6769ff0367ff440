// The robots.txt matcher on any file and any path: it never crashes, /robots.txt itself is
// always allowed, and a file read twice gives the same answer.
#include "FuzzCheck.h"
#include "checker/page/RobotsTxt.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

using namespace Quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string agent = input.ConsumeRandomLengthString(16);
    const std::string path = input.ConsumeRandomLengthString(128);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray text(rest.data(), qsizetype(rest.size()));
    const QByteArray token
            = RobotsTxt::productToken(QString::fromUtf8(agent.data(), qsizetype(agent.size())));
    const QByteArray asked(path.data(), qsizetype(path.size()));

    const RobotsTxt robots = RobotsTxt::parse(text);
    FuzzCheck::require(robots.allows(token, "/robots.txt"), "/robots.txt is always allowed");
    const bool allowed = robots.allows(token, asked);
    FuzzCheck::require(RobotsTxt::parse(text).allows(token, asked) == allowed,
                       "the same file gives the same answer");
    return 0;
}
