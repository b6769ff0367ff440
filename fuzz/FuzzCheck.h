#pragma once

#include "text/ByteScan.h"

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: a failed property stops the process with a message, so that
// libFuzzer keeps the input as a crash.
namespace FuzzCheck {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "\n*** property broken: %s\n", what);
    std::abort();
}

inline void require(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

template <typename T>
void requireEqual(const T& got, const T& expected, const char* what)
{
    if (got == expected)
        return;
    qWarning().noquote() << "got     " << got;
    qWarning().noquote() << "expected" << expected;
    fail(what);
}

// The widest block the byte loops may use, chosen by the input so that every path is fuzzed.
inline void limitWidth(uint8_t choice)
{
    Quorvane::ByteScan::limitWidth(Quorvane::ByteScan::Width(choice % 3));
}

} // namespace FuzzCheck
