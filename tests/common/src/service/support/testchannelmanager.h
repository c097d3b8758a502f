#pragma once

#include "channelmanager.h"

// The channel manager with the channel questions answered trivially, for tests of its loading and
// preference code. The questions themselves are the manager's own and are tested with it.
class TestChannelManager : public ChannelManager
{
public:
    using ChannelManager::ChannelManager;

    QString name(KavoriId::Raw) override { return {}; }
    QString variableName(KavoriId::Raw) override { return {}; }
    QString displayValue(KavoriId::Raw, QVariant, bool) override { return {}; }
    QString units(KavoriId::Raw) override { return {}; }
    int decPlaces(KavoriId::Raw) override { return 0; }
    double value(KavoriId::Raw, double rawValue) override { return rawValue; }
    double rawValue(KavoriId::Raw, double value) override { return value; }
    bool exportEnabled(KavoriId::Raw id) override { return exportEnabledChannels().contains(id); }
};
