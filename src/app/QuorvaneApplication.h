#pragma once

#include <QApplication>

namespace Quorvane {

// The application object. Its notify() is the last backstop for an error that escapes an event
// handler: the error is shown in the standard error box and the message loop goes on.
class QuorvaneApplication : public QApplication
{
public:
    QuorvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace Quorvane
