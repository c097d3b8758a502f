// A report's receiver must take the report's parameters. Built as it stands, the row compiles;
// built with PELLARIS_COMPILE_FAIL, the receiver takes a double where the report carries a float,
// which a connection by name would have refused only at run time.

#include "openlogsworker.h"

class Receiver : public QObject
{
public:
#ifdef PELLARIS_COMPILE_FAIL
    void onLoadingProgressChanged(double) { }
#else
    void onLoadingProgressChanged(float) { }
#endif
    void onFileSummariesChanged(const QList<LogFileSummary> &) { }
};

[[maybe_unused]] constexpr OpenLogsWorker::ReportRow<Receiver> kRows[] = {
    OpenLogsWorker::receive<OpenLogsWorker::Report::loadingProgressChanged, &Receiver::onLoadingProgressChanged>(
        Qt::QueuedConnection),
    // Fewer parameters than the report gives is a receiver as a slot is one.
    OpenLogsWorker::receive<OpenLogsWorker::Report::fileSummariesChanged, &Receiver::onFileSummariesChanged>(
        Qt::AutoConnection),
};
