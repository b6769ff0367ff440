#pragma once

#include <curl/curl.h>
#include <memory>

namespace Quorvane {

// Owners of libcurl's handles: each frees what it holds exactly once, on every way out of a
// function, exceptions included. Private to the checker: only its .cpp files include this header,
// so libcurl stays out of the public ones.

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct MultiHandleDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Takes an easy handle off the multi handle it was added to; frees neither of them.
struct MultiRemover {
    CURLM* multi = nullptr;
    void operator()(CURL* handle) const { curl_multi_remove_handle(multi, handle); }
};

using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiHandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;
// An easy handle's place on a multi handle. Both handles must outlive it.
using MultiMembership = std::unique_ptr<CURL, MultiRemover>;

// New handles; libcurl is set up first, once per process. Throw QvError when libcurl cannot
// make one.
EasyHandle newEasyHandle();
MultiHandle newMultiHandle();
// Adds the easy handle to the multi handle; the result takes it off again when it goes.
// Throws QvError when libcurl refuses.
MultiMembership addToMulti(CURLM* multi, CURL* handle);

} // namespace Quorvane
