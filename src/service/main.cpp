#include "log2authcorvale.h"
#include "log2loader.h"
#include "protoschemas.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    // First of all, so that every reader and writer of signed log2 files in the process sees the
    // real integrity hooks. Without a configured key it warns, and signed files are refused.
    installCorvaleLogAuth();
    installLog2Loader();

    // The generated message classes must match the runtime before any message is touched.
    api::verifyProtobufRuntime();
    // The configuration editors reach the generated pool through this descriptor.
    const auto *anchor = api::reflectionAnchor();
    Q_ASSERT(anchor != nullptr);

    int exitCode = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
        QCoreApplication::setApplicationName(QStringLiteral("Pellaris"));
        QCoreApplication::setApplicationVersion(QStringLiteral(PELLARIS_VERSION));

        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addVersionOption();
        parser.process(app);
    }

    api::shutdownProtobufRuntime();
    return exitCode;
}
