/*
 * Owns a share of the mounted message and announces when another takes its place. Both
 * setMessage() and clear() go through replaceMessage(), which swaps first and signals afterwards.
 */
#include "configroot.h"

#include <utility>

ConfigRoot::ConfigRoot(int type, const QString &packageName, const google::protobuf::EnumDescriptor *enumAnchor,
                       QObject *parent)
    : QObject(parent), m_packageName(packageName), m_enumAnchor(enumAnchor), m_type(type)
{ }

google::protobuf::Message *ConfigRoot::message() const
{
    return m_message.get();
}

google::protobuf::Message *ConfigRoot::mountedMessage() const
{
    Q_ASSERT(m_message);
    return m_message.get();
}

std::shared_ptr<google::protobuf::Message> ConfigRoot::sharedMessage() const
{
    return m_message;
}

bool ConfigRoot::hasMessage() const
{
    return bool(m_message);
}

void ConfigRoot::setMessage(std::shared_ptr<google::protobuf::Message> message)
{
    // Compares addresses, not contents: an equal copy is mounted and announced as new, while null
    // on an empty root is silent, unlike clear().
    if (message.get() == m_message.get())
        return;
    replaceMessage(std::move(message));
}

void ConfigRoot::clear()
{
    replaceMessage(nullptr);
}

void ConfigRoot::replaceMessage(std::shared_ptr<google::protobuf::Message> message)
{
    // Observers may still hold raw pointers into the old message while they react to the signal.
    const std::shared_ptr<google::protobuf::Message> old = std::exchange(m_message, std::move(message));
    // Emitted after the swap, so slots that call message() get the new one.
    emit messageChanged();
}
