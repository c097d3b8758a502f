#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class ConfigurationPresenter;

// Behind the main window's "Export Setup Pack" and "Import Setup Pack" dialogs: the maths, table
// channels and user channels of the client configuration to and from ".kamtc" files. Both
// answer an error text for QML to show, empty on success; a failure changes nothing.
class ClientSetupPackPresenter : public QObject
{
    Q_OBJECT

public:
    // `presenter` is not owned and must outlive this object.
    ClientSetupPackPresenter(ConfigurationPresenter *presenter, QObject *parent = nullptr);

    Q_INVOKABLE QString exportSetupPack(const QString &urlOrPath);
    // Given several files, each is read in turn and the last one counts; nothing is applied
    // unless every one of them reads.
    Q_INVOKABLE QString importSetupPack(const QVariant &urlOrPathOrList);

private:
    ConfigurationPresenter *m_presenter = nullptr;
};
