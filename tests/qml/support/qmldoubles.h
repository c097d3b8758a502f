#pragma once

#include "realtimechanneldata.h"

#include <QColor>
#include <QHash>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QStandardItemModel>
#include <QUrl>
#include <QVariant>

// Stand-ins for the program objects the QML modules reach by name.

class ToastManagerDouble : public QObject
{
    Q_OBJECT
public:
    enum Type {
        Success = 0,
        Warning = 1,
        Error = 2,
        Info = 3
    };
    Q_ENUM(Type)
    using QObject::QObject;
    Q_INVOKABLE void show(const QString &message, int type = Info, int durationMs = 6000)
    {
        emit toastRequested(message, type, durationMs);
    }
    // The overlay asks for what came before it could show; these tests hold nothing back.
    Q_INVOKABLE void showWaiting() { }
signals:
    void toastRequested(const QString &message, int type, int durationMs);
};

// Counts the undo and redo requests the inputs make and remembers their context item.
class ConfigDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int undoCount MEMBER m_undoCount NOTIFY countsChanged)
    Q_PROPERTY(int redoCount MEMBER m_redoCount NOTIFY countsChanged)
    Q_PROPERTY(QObject *lastContext MEMBER m_lastContext NOTIFY countsChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE void undo(QObject *context)
    {
        ++m_undoCount;
        m_lastContext = context;
        emit countsChanged();
    }
    Q_INVOKABLE void redo(QObject *context)
    {
        ++m_redoCount;
        m_lastContext = context;
        emit countsChanged();
    }
    Q_INVOKABLE void reset()
    {
        m_undoCount = m_redoCount = 0;
        m_lastContext = nullptr;
        emit countsChanged();
    }
signals:
    void countsChanged();

private:
    int m_undoCount = 0;
    int m_redoCount = 0;
    QObject *m_lastContext = nullptr;
};

class HelpPresenterDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString activeTitle MEMBER m_activeTitle NOTIFY activeTitleChanged)
    Q_PROPERTY(QString embedUrl MEMBER m_embedUrl NOTIFY embedUrlChanged)
    Q_PROPERTY(bool panelVisible MEMBER m_panelVisible NOTIFY panelVisibleChanged)
    Q_PROPERTY(int browserOpens MEMBER m_browserOpens NOTIFY panelVisibleChanged)
public:
    using QObject::QObject;
public slots:
    void close()
    {
        m_panelVisible = false;
        emit panelVisibleChanged(false);
    }
    void openInBrowser()
    {
        ++m_browserOpens;
        emit panelVisibleChanged(m_panelVisible);
    }
signals:
    void activeTitleChanged(const QString &);
    void embedUrlChanged(const QString &);
    void panelVisibleChanged(bool);

private:
    QString m_activeTitle;
    QString m_embedUrl;
    bool m_panelVisible = false;
    int m_browserOpens = 0;
};

// The shell's web view item: only the members the help overlay uses.
class KaWebViewDouble : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QUrl url MEMBER m_url NOTIFY urlChanged)
    Q_PROPERTY(bool available MEMBER m_available NOTIFY stateChanged)
    Q_PROPERTY(bool loading MEMBER m_loading NOTIFY stateChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY stateChanged)
    Q_PROPERTY(QString statusMessage MEMBER m_statusMessage NOTIFY stateChanged)
public:
    using QQuickItem::QQuickItem;
    Q_INVOKABLE void updateNativeGeometry() { ++m_refits; }
signals:
    void urlChanged();
    void stateChanged();

private:
    QUrl m_url;
    bool m_available = true;
    bool m_loading = false;
    QString m_title;
    QString m_statusMessage;
    int m_refits = 0;
};

// A small file-system-like tree: a folder with two files, and a file at the top.
class FileTreeFixture : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Roles {
        FileNameRole = Qt::UserRole + 1,
        IsFolderRole,
        DateModifiedRole
    };
    explicit FileTreeFixture(QObject *parent = nullptr) : QStandardItemModel(parent)
    {
        auto entry = [](const QString &name, bool folder) {
            auto *item = new QStandardItem(name);
            item->setData(name, FileNameRole);
            item->setData(folder, IsFolderRole);
            item->setData(QDateTime(QDate(2024, 5, 1), QTime(12, 0)), DateModifiedRole);
            return item;
        };
        QStandardItem *folder = entry(QStringLiteral("logs"), true);
        folder->appendRow(entry(QStringLiteral("run1.klog"), false));
        folder->appendRow(entry(QStringLiteral("run2.klog"), false));
        appendRow(folder);
        appendRow(entry(QStringLiteral("notes.txt"), false));
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = QStandardItemModel::roleNames();
        names.insert(FileNameRole, "fileName");
        names.insert(IsFolderRole, "isFolder");
        names.insert(DateModifiedRole, "dateModified");
        return names;
    }
};

// The cursor position provider: the screen position is whatever the test sets.
class CursorDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF position MEMBER m_position)
public:
    using QObject::QObject;
    Q_INVOKABLE QPointF cursorPos() const { return m_position; }

private:
    QPointF m_position;
};

// The program's serializer: remembers what was saved and cleared.
class SerializerDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lastSaved MEMBER m_lastSaved NOTIFY changed)
    Q_PROPERTY(QString lastCleared MEMBER m_lastCleared NOTIFY changed)
public:
    using QObject::QObject;
    Q_INVOKABLE bool save(QObject *, const QString &name)
    {
        m_lastSaved = name;
        emit changed();
        return true;
    }
    Q_INVOKABLE bool clear(const QString &name)
    {
        m_lastCleared = name;
        emit changed();
        return true;
    }
signals:
    void changed();

private:
    QString m_lastSaved;
    QString m_lastCleared;
};

// The live value store, filled by a test through one channel at a time; without a channel manager,
// values show as their plain text.
class LiveDataDouble : public RealtimeChannelData
{
    Q_OBJECT

public:
    explicit LiveDataDouble(QObject *parent = nullptr) : RealtimeChannelData(nullptr, parent) { }

    Q_INVOKABLE void setValue(int channelId, const QVariant &value)
    {
        realtimeChannelValuesUpdate(0, {{KavoriId(KavoriId::Raw(channelId)), value}});
    }
};
