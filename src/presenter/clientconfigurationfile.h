#pragma once

#include <QString>

#include <memory>

namespace google::protobuf {
class Message;
} // namespace google::protobuf

// "client.bin" holds the client configuration in protobuf's binary form and nothing else; a
// missing file stands for an empty configuration.

// Parses the whole file into `message`, which is replaced only when the file reads and parses;
// on failure it keeps what it held.
bool loadClientConfiguration(const QString &path, std::shared_ptr<google::protobuf::Message> message);

// Replaces the file whole: a failed write leaves the old file as it was, and its reason goes into
// `reason` when given.
bool saveClientConfiguration(const QString &path, std::shared_ptr<google::protobuf::Message> message,
                             QString *reason = nullptr);
