#pragma once

#include "checker/RunSteps.h"

#include <QByteArray>
#include <QThread>
#include <memory>

// The worker thread of one check run. It runs CheckLinks once and deletes itself when done.
class QVThread : public QThread
{
    Q_OBJECT

public:
    QVThread(bool createSuspended, bool selectedOnly, std::unique_ptr<RunSteps> steps);

    void setRunPriority(QThread::Priority priority) { priority_ = priority; }
    void Resume();

    void CheckLinks(bool selectedOnly);
    QByteArray StripTags(const QByteArray& text) const;

protected:
    void run() override;

private:
    bool selectedOnly;
    std::unique_ptr<RunSteps> steps_;
    QThread::Priority priority_ = QThread::NormalPriority;
};
