#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdio>

namespace Quorvane {

// Writes to the tool's standard output and error that never fail unnoticed: a failed write or
// flush raises QvError with the words the tool ends with, "write error: " and the system's
// reason ("No space left on device", "Broken pipe").
namespace StreamWrite {

QString errorText(int error);

// Writes every byte (into the stream's buffer); a write the stream cannot take raises.
void write(FILE* stream, QByteArrayView bytes);
// Hands what the stream holds to the system; a failure raises.
void flush(FILE* stream);

} // namespace StreamWrite

} // namespace Quorvane
