/*
 * Owns a stream from std::tmpfile(), whose file the C library removes once the stream is closed.
 */
#pragma once

#include <QByteArray>
#include <cstdio>
#include <stdexcept>

// A temporary stdio stream for code that writes to a FILE*, read back as bytes.
class TempStream
{
public:
    TempStream()
        : file_(std::tmpfile())
    {
        if (!file_)
            throw std::runtime_error("cannot create a temporary file");
    }
    ~TempStream() { std::fclose(file_); }
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;

    FILE* get() const { return file_; }

    QByteArray contents() const
    {
        // C requires a flush or a repositioning between writing to a stream and reading from it.
        std::fflush(file_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        size_t count = 0;
        // Reading to the end also leaves the position there, so later writes append.
        while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            bytes.append(buffer, qsizetype(count));
        return bytes;
    }

private:
    FILE* file_;
};
