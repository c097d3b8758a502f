/*
 * Checks where the data folders lie: under the user's documents folder for logs, pages,
 * configurations and firmware, and beside the executable for shipped data unless it is redirected.
 * The redirect is process-wide state, so its test puts it back at the end.
 */
#include "datafolders.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

class TestDataFolders : public QObject
{
    Q_OBJECT

private slots:
    void dataFolders();
    void shippedDataFolderRedirects();
};

void TestDataFolders::dataFolders()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(pellarisLogsFolder(), documents + "/Kavori/Pellaris/Logs");
    QCOMPARE(pellarisPagesFolder(), documents + "/Kavori/Pellaris/Pages");
    QCOMPARE(corvaleDisplayConfigsFolder(), documents + "/Kavori/Corvale/Display Configs");
    QCOMPARE(brenmoorCanFolder(), documents + "/Kavori/Brenmoor/CAN");
    QCOMPARE(quilletPodFirmwareFolder(), documents + "/Ostrel/Quillet/Pod Firmware");

    // QStandardPaths derives the documents folder from these variables. The path must stay as it
    // was before the change, so the expected text uses the folder read at the start.
    qputenv("HOME", "/elsewhere");
    qputenv("XDG_CONFIG_HOME", "/elsewhere/.config");
    QCOMPARE(pellarisLogsFolder(), documents + "/Kavori/Pellaris/Logs");
}

void TestDataFolders::shippedDataFolderRedirects()
{
    QCOMPARE(shippedDataFolder(), QCoreApplication::applicationDirPath());
    setShippedDataFolder("/tmp/shipped");
    QCOMPARE(shippedDataFolder(), QString("/tmp/shipped"));
    // A null path ends the redirect.
    setShippedDataFolder(QString());
    QCOMPARE(shippedDataFolder(), QCoreApplication::applicationDirPath());
}

QTEST_GUILESS_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
