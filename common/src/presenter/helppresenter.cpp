/*
 * Turns page names into documentation topics and topics into a title and two addresses, one for
 * the browser and one for embedding. loadTopics() supplies the base address, the default topic and
 * the page map; setContextFromPage() then looks topics up in it. Whatever changes the displayed
 * topic goes through showTopic(), which keeps topic, title and both addresses in step. Changing
 * the base address or the map does not recompute them; the next showTopic() does.
 */
#include "helppresenter.h"

#include "propertysetter.h"
#include "yamlconversion.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcHelp, "kavori.help")

// The topics resource sits in this static library; nothing else references it, so it is pulled in here.
static void initHelpTopicsResource()
{
    // The macro must be used outside any namespace, since it declares an external function that
    // would otherwise be looked up inside that namespace.
    Q_INIT_RESOURCE(helptopics);
}

namespace {

QString withTrailingSlash(QString address)
{
    // An empty address stays empty, because topicAddress() reads an empty base as "no address
    // available".
    if (!address.isEmpty() && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

} // namespace

HelpPresenter::HelpPresenter(QObject *parent) : QObject(parent)
{
    initHelpTopicsResource();
    // No base address is known yet, so this sets the general title and leaves both addresses
    // empty.
    showTopic(QString());
}

HelpPresenter::HelpPresenter(const QString &baseUrl, QObject *parent) : HelpPresenter(parent)
{
    // Runs after the delegated constructor has already called showTopic(), so the base takes
    // effect from the next topic shown, for instance by open().
    m_baseUrl = withTrailingSlash(baseUrl);
}

// All or nothing: members are assigned only after the file has parsed and a base address was
// found, so a false result leaves the earlier topics in use.
bool HelpPresenter::loadTopics(const QString &path)
{
    YamlError error;
    const std::optional<QVariant> document = loadYamlFile(path, &error);
    if (!document) {
        qCWarning(lcHelp) << "Failed to load help topics from" << path << ":" << error.message;
        return false;
    }
    const QVariantMap root = yamlToMap(*document);
    const QString baseUrl = yamlToString(root.value(QStringLiteral("baseUrl")));
    if (baseUrl.isEmpty()) {
        qCWarning(lcHelp) << "help topics missing baseUrl:" << path;
        return false;
    }
    QHash<QString, QString> topics;
    const QVariantMap entries = yamlToMap(root.value(QStringLiteral("topics")));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString key = it.key().trimmed();
        // Lists and maps in place of a topic become empty text and are dropped by the next test,
        // as are blank keys and values.
        const QString value = yamlIsScalar(it.value()) ? yamlToString(it.value()).trimmed() : QString();
        if (!key.isEmpty() && !value.isEmpty())
            topics.insert(key, value);
    }
    m_baseUrl = withTrailingSlash(baseUrl);
    m_defaultTopic = yamlToString(root.value(QStringLiteral("defaultTopic")));
    m_topics = topics;
    qCInfo(lcHelp) << "Loaded" << m_topics.size() << "help topics from" << path;
    return true;
}

bool HelpPresenter::set_contextTopic(const QString &value)
{
    return assignAndNotify(this, m_contextTopic, value, &HelpPresenter::contextTopicChanged);
}

bool HelpPresenter::set_activeTopic(const QString &value)
{
    return assignAndNotify(this, m_activeTopic, value, &HelpPresenter::activeTopicChanged);
}

bool HelpPresenter::set_activeTitle(const QString &value)
{
    return assignAndNotify(this, m_activeTitle, value, &HelpPresenter::activeTitleChanged);
}

bool HelpPresenter::set_activeUrl(const QString &value)
{
    return assignAndNotify(this, m_activeUrl, value, &HelpPresenter::activeUrlChanged);
}

bool HelpPresenter::set_embedUrl(const QString &value)
{
    return assignAndNotify(this, m_embedUrl, value, &HelpPresenter::embedUrlChanged);
}

bool HelpPresenter::set_panelVisible(bool value)
{
    return assignAndNotify(this, m_panelVisible, value, &HelpPresenter::panelVisibleChanged);
}

void HelpPresenter::open(const QString &helpId)
{
    // The topic is set before the panel is shown, so it does not appear with the previous content.
    showTopic(helpId);
    set_panelVisible(true);
}

void HelpPresenter::toggle()
{
    if (m_panelVisible)
        close();
    else
        open(m_contextTopic);
}

void HelpPresenter::close()
{
    // The active topic and its addresses are kept, so openInBrowser() still works after closing.
    set_panelVisible(false);
}

void HelpPresenter::openInBrowser()
{
    if (!m_activeUrl.isEmpty())
        QDesktopServices::openUrl(QUrl(m_activeUrl));
}

void HelpPresenter::setContextFromPage(const QString &pageName)
{
    const QString topic = topicForPage(pageName);
    // Remembered even while the panel is hidden, so that toggle() opens on the current page's
    // topic; the displayed topic follows the page only while the panel is visible.
    set_contextTopic(topic);
    if (m_panelVisible)
        showTopic(topic);
}

QString HelpPresenter::topicForPage(const QString &pageName) const
{
    // The lookup is exact and case-sensitive; an unlisted page gets the default topic, which may
    // be empty and then leads to the documentation's start address.
    return m_topics.value(pageName, m_defaultTopic);
}

void HelpPresenter::showTopic(const QString &topic)
{
    // The four values change one after another, each with its own signal, so a handler of the
    // first may still read the old title or addresses.
    set_activeTopic(topic);
    set_activeTitle(topicTitle(topic));
    set_activeUrl(topicAddress(topic, false));
    set_embedUrl(topicAddress(topic, true));
}

QString HelpPresenter::topicTitle(const QString &topic) const
{
    if (topic.isEmpty())
        return tr("Online Help");
    QString title = topic;
    const qsizetype slash = topic.lastIndexOf(QLatin1Char('/'));
    // Only the last path segment is used: "guide/lap-timing" becomes "Lap Timing". With a trailing
    // slash there is no last segment, so the whole topic is kept.
    if (slash >= 0 && slash + 1 < topic.size())
        title = topic.mid(slash + 1);
    title.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    bool wordStart = true;
    for (QChar &c : title) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (c.isLetter()) {
            // Letters after the first are lowered, so "GPS-setup" gives "Gps Setup". A digit does
            // not end the word start: "3d-view" gives "3D View".
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return title;
}

QString HelpPresenter::topicAddress(const QString &topic, bool embedded) const
{
    if (m_baseUrl.isEmpty())
        return QString();
    qsizetype first = 0;
    qsizetype last = topic.size();
    while (first < last && topic.at(first) == QLatin1Char('/'))
        ++first;
    while (last > first && topic.at(last - 1) == QLatin1Char('/'))
        --last;
    // Outer slashes are gone, so joining never doubles one: with base "docs/", "/guide/laps/"
    // gives "docs/guide/laps/", or "docs/guide/laps/index.embed.html" when embedded. A topic of
    // slashes alone counts as empty.
    const QString path = topic.mid(first, last - first);
    if (path.isEmpty())
        return embedded ? m_baseUrl + QStringLiteral("index.embed.html") : m_baseUrl;
    return m_baseUrl + path + (embedded ? QStringLiteral("/index.embed.html") : QStringLiteral("/"));
}
