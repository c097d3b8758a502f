#include "logchanneldatabasesnapshot.h"

namespace {

bool s_registered = false;

// Queued calls invoked by name need these names registered before any sender exists.
struct ChannelTypeRegistration
{
    ChannelTypeRegistration()
    {
        qRegisterMetaType<ChannelIdToProperties>("ChannelIdToProperties");
        qRegisterMetaType<ChannelUnitConversionState>("ChannelUnitConversionState");
        qRegisterMetaType<ChannelIdToUnitConversion>("ChannelIdToUnitConversion");
        qRegisterMetaType<LogChannelDatabaseSnapshot>("LogChannelDatabaseSnapshot");
        s_registered = true;
    }
};

const ChannelTypeRegistration s_registration;

} // namespace

bool channelTypesRegistered()
{
    return s_registered;
}
