#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>

// A QML item that shows web pages in an embedded browser view kept over the item's rectangle,
// aligned to device pixels. Only documentation and local pages load inside it; every other web
// link goes to the desktop's browser. The browser is created only when the item needs one.
class KaWebView : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE set_url NOTIFY urlChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)

public:
    enum class Status {
        Idle,
        Starting,
        NoWindow,
        FailedToStart,
        RuntimeMissing,
        CreationFailed,
        Ready
    };
    struct StatusState
    {
        bool available;
        QString statusMessage;
    };
    enum class Navigation {
        Allow,
        OpenOutside,
        Cancel
    };
    // Edges in device pixels; right and bottom lie just past the last pixel.
    struct DeviceBounds
    {
        int left;
        int top;
        int right;
        int bottom;
        bool operator==(const DeviceBounds &) const = default;
    };

    explicit KaWebView(QQuickItem *parent = nullptr);
    ~KaWebView() override;

    // Must run before the application object exists: the browser engine needs Qt Quick on OpenGL
    // and, when the process runs as root, cannot use its sandbox. It also shares OpenGL contexts
    // with Qt Quick: a SharedOpenGLContext, installed before the first window, sees to that. The
    // engine itself is loaded with the first browser view.
    static void initializeWebEngine();

    // The https origin of the documentation site (the help pages' origin).
    static QUrl documentationOrigin();
    static void setDocumentationOrigin(const QUrl &origin);

    static StatusState statusState(Status status);
    static QString pageFailedText();
    // What happens to a navigation the page or the host asks for.
    static Navigation navigationFor(const QUrl &requested, const QUrl &origin);
    // The item's rectangle in device pixels, each edge rounded half away from zero.
    static DeviceBounds deviceBounds(const QPointF &scenePosition, const QSizeF &size, qreal devicePixelRatio);

    QUrl url() const { return m_url; }
    bool loading() const { return m_loading; }
    bool available() const { return m_available; }
    QString title() const { return m_title; }
    QString statusMessage() const { return m_statusMessage; }
    bool creationStarted() const { return m_creationStarted; }
    Status status() const { return m_status; }

    bool set_url(const QUrl &url);

    // What the hosted browser view's page went through.
    enum class PageLoad {
        Started,
        Succeeded,
        Failed,
        Stopped
    };

    // Called by the hosted browser view: for a navigation of one of its frames (its url,
    // isMainFrame and reject() are read and called by name), for a link that asks for a new window
    // (its requestedUrl), and as its page loads (a PageLoad).
    Q_INVOKABLE void navigationRequested(QObject *request);
    Q_INVOKABLE void newWindowRequested(QObject *request);
    Q_INVOKABLE void pageLoadChanged(int state);

signals:
    void urlChanged();
    void loadingChanged();
    void availableChanged();
    void titleChanged();
    void statusMessageChanged();

public slots:
    void reload();
    void stop();
    void syncGeometry();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private slots:
    void updateNativeVisibility();
    void onTitleChanged();

private:
    struct Browser;

    void ensureCreated();
    void createBrowser();
    void enterStatus(Status status);
    void navigate();
    void openOutside(const QUrl &url);
    void teardown();

    bool set_loading(bool loading);
    bool set_available(bool available);
    bool set_title(const QString &title);
    bool set_statusMessage(const QString &statusMessage);

    QUrl m_url;
    bool m_loading = false;
    bool m_available = false;
    bool m_creationStarted = false;
    QString m_title;
    QString m_statusMessage;
    Status m_status = Status::Idle;
    std::unique_ptr<Browser> m_browser;
};
