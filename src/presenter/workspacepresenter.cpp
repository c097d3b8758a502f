/*
 * Moves a client configuration between the presenter and a file, with preferences travelling
 * inside it as ordinary message fields. The fields are looked up by name through protobuf
 * reflection, so the code needs no knowledge of the concrete message type. Saving fills the fields
 * and then writes the message; loading reads into a new message, hands the preferences to their
 * owners and mounts the configuration last.
 */
#include "workspacepresenter.h"

#include "channelmanagercommon.h"
#include "clientconfigurationfile.h"
#include "configurationpresenter.h"
#include "toastmanager.h"

#include <QDebug>
#include <QFileInfo>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// A singular string or bytes field of that name; fields of other types are not ours to fill.
const FieldDescriptor *textField(const Message &message, const char *name)
{
    // The lookup gives null when the schema has no such field. Checking the type matters because
    // reflection's GetString and SetString abort on a field that is not a singular string;
    // CPPTYPE_STRING covers both string and bytes.
    const FieldDescriptor *field = message.GetDescriptor()->FindFieldByName(name);
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return nullptr;
    return field;
}

} // namespace

WorkspacePresenter::WorkspacePresenter(ConfigurationPresenter *presenter, PreferencesStore *preferences,
                                       ChannelManagerCommon *channelManager, QObject *parent)
    : QObject(parent), m_presenter(presenter), m_preferences(preferences), m_channelManager(channelManager)
{
}

void WorkspacePresenter::loadFromFile(const QUrl &path)
{
    const auto current = m_presenter ? m_presenter->clientConfiguration() : nullptr;
    if (!current) {
        qWarning() << "Cannot load configuration: no client configuration is mounted";
        return;
    }
    const QString localPath = path.toLocalFile();
    // New() makes an empty message of the mounted one's type, so the file is read with the same
    // schema and a failed read leaves the mounted configuration untouched.
    std::shared_ptr<Message> loaded(current->New());
    // A url that is no local file names nothing to open.
    if (localPath.isEmpty() || !loadClientConfiguration(localPath, loaded)) {
        qWarning() << "Failed to load configuration from" << localPath;
        ToastManager::instance().show(tr("Failed to load configuration."), ToastManager::Error, 6000);
        return;
    }
    const auto *reflection = loaded->GetReflection();
    if (const FieldDescriptor *field = textField(*loaded, "preferences"); field && m_preferences)
        m_preferences->setPreferences(QString::fromStdString(reflection->GetString(*loaded, field)));
    if (const FieldDescriptor *field = textField(*loaded, "channelPreferencesDb"); field && m_channelManager) {
        // A database file is never empty: an empty field means the workspace carried none, and
        // taking it would wipe the user's preferences.
        const std::string bytes = reflection->GetString(*loaded, field);
        if (!bytes.empty())
            m_channelManager->setPreferencesDatabaseFromBytes(QByteArray::fromStdString(bytes));
    }
    emit aboutToApply(loaded);
    // m_presenter cannot be null here: without it there would be no current configuration and the
    // method would have returned at the top.
    m_presenter->setBinaryClientConfiguration(loaded);
}

// The preferences are written into the mounted message itself, not into a copy, so it carries them
// after the save too. Without a preferences store its text field is set to an empty string, while
// without a channel manager the database field keeps its value.
void WorkspacePresenter::saveToFile(const QUrl &path)
{
    const auto current = m_presenter ? m_presenter->clientConfiguration() : nullptr;
    const QString preferences = m_preferences ? m_preferences->preferences() : QString();
    if (!current)
        return;
    const auto *reflection = current->GetReflection();
    if (const FieldDescriptor *field = textField(*current, "preferences"))
        reflection->SetString(current.get(), field, preferences.toStdString());
    if (const FieldDescriptor *field = textField(*current, "channelPreferencesDb"); field && m_channelManager)
        reflection->SetString(current.get(), field, m_channelManager->getPreferencesDatabaseAsBytes().toStdString());
    QString reason;
    if (!saveClientConfiguration(path.toLocalFile(), current, &reason))
        ToastManager::instance().show(
            tr("Could not save %1: %2.").arg(QFileInfo(path.toLocalFile()).fileName(), reason), ToastManager::Error,
            6000);
}
