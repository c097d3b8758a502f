#pragma once

#include <channelmanagercommon.h>

// A channel manager that knows no channel: every question has a neutral answer. Tests override
// the few questions they care about.
class StubChannelManager : public ChannelManagerCommon
{
public:
    QString name(KavoriId::Raw) override { return {}; }
    QString variableName(KavoriId::Raw) override { return {}; }
    QString displayValue(KavoriId::Raw, QVariant, bool) override { return {}; }
    QString units(KavoriId::Raw) override { return {}; }
    int decPlaces(KavoriId::Raw) override { return 0; }
    double value(KavoriId::Raw, double raw) override { return raw; }
    double rawValue(KavoriId::Raw, double value) override { return value; }
    AccessLevel::Level accessLevel(KavoriId::Raw) override { return AccessLevel::Level(); }
    QByteArray getPreferencesDatabaseAsBytes() const override { return {}; }
    void setPreferencesDatabaseFromBytes(QByteArray) override { }
    bool exportEnabled(KavoriId::Raw) override { return true; }
};
