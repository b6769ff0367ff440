#pragma once

#include "text/ByteScan.h"

#include <gtest/gtest.h>

#include <string>

// Runs body once with each width of block the byte loops may use (those the processor lacks
// fall back to the next narrower), then allows them all again.
template <typename Body>
void forEachWidth(Body body)
{
    using Quorvane::ByteScan::Width;
    for (const Width width : {Width::Bytes, Width::Sse, Width::Avx512}) {
        SCOPED_TRACE("width " + std::to_string(int(width)));
        Quorvane::ByteScan::limitWidth(width);
        body();
    }
    Quorvane::ByteScan::limitWidth(Width::Avx512);
}
