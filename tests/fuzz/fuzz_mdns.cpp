// Datagrams from the local link through both multicast DNS readers, as the responder and the
// lookup read them: no crash, no read outside the datagram, and work bounded by its size.
#include "fuzzsupport.h"

#include "mdnswire.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's length, so that a read past its end is a finding.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)MdnsWire::classify(datagram);
    (void)MdnsWire::readQuery(datagram, QStringLiteral("device.local"));
    if (const auto response = MdnsWire::readResponse(datagram)) {
        // A result always names its owner, within the length a DNS name can have.
        if (response->name.isEmpty() || response->addresses.isEmpty() || response->name.toUtf8().size() > 255)
            std::abort();
    }
    return 0;
}
