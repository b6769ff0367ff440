#pragma once

#include <QByteArray>

// The bytes as a gzip file holds them, made with zlib as gzip(1) would.
QByteArray gzipped(const QByteArray& data);
