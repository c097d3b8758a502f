#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace google::protobuf {
class Message;
class MessageLite;
} // namespace google::protobuf

namespace api {
class PellarisClientConfig;
} // namespace api

// A setup pack hands the exchangeable part of a client configuration (maths, user channels and
// table channels) to another user. Its file (".kamtc") is a headered pack container whose header
// is "kamtc 1" and whose payload is an api::PellarisClientConfig in protobuf's binary form.
// Every function writes a translated reason into `error` (when given) on failure.

inline constexpr char setupPackHeader[] = "kamtc 1";

// The three parts of `current` (a Pellaris or Tollbrae client configuration) into `pack`.
bool buildSetupPack(const google::protobuf::Message *current, api::PellarisClientConfig *pack,
                    QString *error = nullptr);

// A new configuration of the type of `current`, its three parts replaced whole by the pack's;
// `current` is never changed. Empty on failure.
std::shared_ptr<google::protobuf::Message> applySetupPack(const google::protobuf::Message *current,
                                                          const api::PellarisClientConfig *pack,
                                                          QString *error = nullptr);

// Replaces the file whole, or leaves it as it was.
bool writeSetupPack(const QString &path, const google::protobuf::MessageLite *pack, QString *error = nullptr);

// On any failure `pack` keeps what it held.
bool readSetupPack(const QString &path, google::protobuf::MessageLite *pack, QString *error = nullptr);

// What the user interface hands over ("file:" url text, plain paths, lists of either) as local paths.
QString toLocalFilePath(const QString &text);
QStringList toLocalFilePaths(const QVariant &paths);
