#pragma once

#include <QString>

// Watches one file through inotify and tells whether anything opened or read it since.
class FileWatch
{
public:
    explicit FileWatch(const QString& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool touched();

private:
    int fd_ = -1;
};
