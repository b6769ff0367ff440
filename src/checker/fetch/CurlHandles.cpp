/*
 * Makes libcurl's easy and multi handles, gives each at once to an owner that releases it, and
 * turns libcurl's refusals into QvError.
 */
#include "checker/fetch/CurlHandles.h"

#include "text/QvError.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

void initialiseCurlOnce()
{
    // A function-local static runs the initialisation exactly once, even with several threads.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    // The result is kept for the whole process, so after a failed setup later calls throw again
    // without retrying it.
    if (result != CURLE_OK)
        throw QvError(u"could not initialise libcurl: %1"_s.arg(
                QString::fromUtf8(curl_easy_strerror(result))));
}

} // namespace

EasyHandle newEasyHandle()
{
    initialiseCurlOnce();
    EasyHandle handle(curl_easy_init());
    if (!handle)
        throw QvError(u"libcurl could not start a transfer"_s);
    return handle;
}

MultiHandle newMultiHandle()
{
    initialiseCurlOnce();
    MultiHandle multi(curl_multi_init());
    if (!multi)
        throw QvError(u"libcurl could not start"_s);
    return multi;
}

MultiMembership addToMulti(CURLM* multi, CURL* handle)
{
    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        throw QvError(u"libcurl could not start a transfer"_s);
    // Made only once the add has succeeded, so a refused handle is never removed from a multi
    // handle it did not join.
    return MultiMembership(handle, MultiRemover{multi});
}

} // namespace Quorvane
