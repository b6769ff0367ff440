#include "checker/QVThreadUnit.h"

#include "checker/CheckRun.h"
#include "text/ByteText.h"

QVThread::QVThread(bool createSuspended, bool selectedOnly, std::unique_ptr<RunSteps> steps)
    : selectedOnly(selectedOnly)
    , steps_(std::move(steps))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!createSuspended)
        start(priority_);
}

void QVThread::Resume()
{
    start(priority_);
}

void QVThread::run()
{
    CheckLinks(selectedOnly);
}

void QVThread::CheckLinks(bool selectedOnly)
{
    CheckRun(*steps_, selectedOnly).execute();
}

QByteArray QVThread::StripTags(const QByteArray& text) const
{
    return ByteText::stripTags(text);
}
