#pragma once

#include <QByteArray>

// A gzip stream that inflates to this many zero bytes while itself staying about a thousand
// times smaller. Built piece by piece, so the inflated bytes are never held in memory.
QByteArray gzipOfZeros(qint64 inflatedBytes);
