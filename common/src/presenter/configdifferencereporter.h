#pragma once

#include <QStringList>

#include <google/protobuf/util/message_differencer.h>

#include <vector>

// Collects the paths of what a MessageDifferencer finds between two messages of one type, as
// text in the schema's declared names ("rows[2].columns[5]", "columnCount"), so callers can match
// them against field names. Only paths are kept, never values. It must outlive the Compare call.
class ConfigDifferenceReporter : public google::protobuf::util::MessageDifferencer::Reporter
{
public:
    using SpecificField = google::protobuf::util::MessageDifferencer::SpecificField;

    ConfigDifferenceReporter() = default;
    ~ConfigDifferenceReporter() override = default;

    void ReportAdded(const google::protobuf::Message &message1, const google::protobuf::Message &message2,
                     const std::vector<SpecificField> &fieldPath) override;
    void ReportDeleted(const google::protobuf::Message &message1, const google::protobuf::Message &message2,
                       const std::vector<SpecificField> &fieldPath) override;
    // A changed message or group is not listed itself: the fields that changed inside it are.
    void ReportModified(const google::protobuf::Message &message1, const google::protobuf::Message &message2,
                        const std::vector<SpecificField> &fieldPath) override;

    QStringList modifiedPaths() const { return m_modified; }
    QStringList addedPaths() const { return m_added; }
    QStringList deletedPaths() const { return m_deleted; }

private:
    static QString formatFieldPath(const std::vector<SpecificField> &fieldPath);

    QStringList m_modified;
    QStringList m_added;
    QStringList m_deleted;
};
