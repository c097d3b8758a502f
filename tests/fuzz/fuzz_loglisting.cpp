// The log download listing: any bytes as the unit's "logs.json", shown through the list model,
// every role of every row, before and while a download runs and after it ends.
#include "fuzzsupport.h"

#include "logdownloadlistmodel.h"

#include <QAbstractItemModelTester>

namespace {

void readEveryRole(const LogDownloadListModel &model)
{
    const QList<int> roles = model.roleNames().keys();
    // The bound is inclusive: with two rows, row 2 is asked for as well, so data() must also cope
    // with an index past the end, and an empty listing still gets one round of calls.
    for (int row = 0; row <= model.rowCount(); ++row)
        for (const int role : roles)
            (void)model.data(model.index(row), role);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = FuzzSupport::bytes(data, size);
    QString error;
    const std::optional<LogDownloadListing> listing = readLogDownloadListing(body, &error);
    FuzzSupport::require(listing || !error.isEmpty(), "a refused listing says why");
    if (!listing)
        return 0;
    LogDownloadListModel model;
    // Attached before setLogs(), so the tester also watches the listing being filled in; in Fatal
    // mode a broken model rule ends the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setLogs(listing->logs);
    FuzzSupport::require(model.rowCount() == listing->logs.size(), "every listed log is a row");
    readEveryRole(model);
    for (const LogDownloadItem &item : listing->logs) {
        // The id depends on the name alone, so the clearing loop below can rebuild it; entries
        // with equal names share one id.
        const QString id = QStringLiteral("download-") + item.name;
        model.markDownloadStarted(item.name, id);
        // Integer halving: a size of 5 reports 2 of 5, a size of 0 reports 0 of 0.
        model.updateDownloadProgress(id, item.size / 2, item.size);
        model.setSyncStatus(item.name, QStringLiteral("Synced"));
    }
    readEveryRole(model);
    for (const LogDownloadItem &item : listing->logs)
        model.clearDownload(QStringLiteral("download-") + item.name);
    readEveryRole(model);
    return 0;
}
