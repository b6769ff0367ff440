#pragma once

#include <QString>
#include <stdexcept>

namespace Quorvane {

// The program's error: a message meant for the user. Every handler shows it in the standard
// error box; what() gives the message as UTF-8.
class QvError : public std::runtime_error
{
public:
    explicit QvError(const QString& message);

    QString message() const;
};

} // namespace Quorvane
