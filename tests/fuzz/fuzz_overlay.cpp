// Overlay sidecars: any bytes read as the YAML beside a log.
#include "fuzzsupport.h"

#include "logfileoverlay.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeScratch(data, size, ".kly");
    LogFileOverlay overlay;
    QString error;
    // A refused overlay is a valid outcome and its error text is not checked; only one that loads
    // is walked further.
    if (overlay.loadLogFileOverlay(path, &error)) {
        // The converted maps are dropped: the conversion just has to get through whatever values
        // were loaded.
        for (auto it = overlay.channels.cbegin(); it != overlay.channels.cend(); ++it)
            LogFileOverlay::channelOverlayToVariantMap(it.value());
        (void)overlay.hasChannelModifications();
    }
    return 0;
}
