/*
 * Declares the help panel's state as read-only properties for QML, which changes it through the
 * slots and not by writing to the properties. Two topics are tracked separately: the context topic
 * follows the current page, while the active topic is the one the title and addresses describe.
 */
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// Maps the page the user is on to a topic of the online documentation and holds the state of the help panel.
class HelpPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString contextTopic READ contextTopic NOTIFY contextTopicChanged)
    Q_PROPERTY(QString activeTopic READ activeTopic NOTIFY activeTopicChanged)
    Q_PROPERTY(QString activeTitle READ activeTitle NOTIFY activeTitleChanged)
    Q_PROPERTY(QString activeUrl READ activeUrl NOTIFY activeUrlChanged)
    Q_PROPERTY(QString embedUrl READ embedUrl NOTIFY embedUrlChanged)
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY panelVisibleChanged)

public:
    // The leading ":/" makes this a path in Qt's resource system, not on disk.
    static constexpr const char *defaultTopicsPath = ":/config/help-topics.yaml";

    explicit HelpPresenter(QObject *parent = nullptr);
    explicit HelpPresenter(const QString &baseUrl, QObject *parent = nullptr);

    // Replaces the base address, default topic and map together, or returns false and changes none
    // of them.
    bool loadTopics(const QString &path);

    QString contextTopic() const { return m_contextTopic; }
    QString activeTopic() const { return m_activeTopic; }
    QString activeTitle() const { return m_activeTitle; }
    QString activeUrl() const { return m_activeUrl; }
    QString embedUrl() const { return m_embedUrl; }
    bool panelVisible() const { return m_panelVisible; }

    // The setters are neither slots nor WRITE accessors, so QML cannot call them. Setting the
    // active topic alone does not update title or addresses; showTopic() does that.
    bool set_contextTopic(const QString &value);
    bool set_activeTopic(const QString &value);
    bool set_activeTitle(const QString &value);
    bool set_activeUrl(const QString &value);
    bool set_embedUrl(const QString &value);
    bool set_panelVisible(bool value);

public slots:
    void open(const QString &helpId);
    void toggle();
    void close();
    void openInBrowser();
    void setContextFromPage(const QString &pageName);
    QString topicForPage(const QString &pageName) const;

signals:
    void contextTopicChanged(const QString &contextTopic);
    void activeTopicChanged(const QString &activeTopic);
    void activeTitleChanged(const QString &activeTitle);
    void activeUrlChanged(const QString &activeUrl);
    void embedUrlChanged(const QString &embedUrl);
    void panelVisibleChanged(bool panelVisible);

private:
    void showTopic(const QString &topic);
    QString topicTitle(const QString &topic) const;
    QString topicAddress(const QString &topic, bool embedded) const;

    QString m_contextTopic;
    QString m_activeTopic;
    QString m_activeTitle;
    QString m_activeUrl;
    QString m_embedUrl;
    bool m_panelVisible = false;
    // Either empty or ending in a slash, which topicAddress() relies on when it appends a path.
    QString m_baseUrl;
    QString m_defaultTopic;
    // Maps a page name to its topic; both are stored trimmed and non-empty.
    QHash<QString, QString> m_topics;
};
