#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "configroot.h"

// A repeated message field of a mounted configuration as a plain list of value maps, one per
// element, for views that copy a short list of records and walk it in script. `listChanged`
// comes only when a shown value changed. The model only reads.
class ConfigVariantListModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConfigRoot *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(QVariantList list READ list NOTIFY listChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

public:
    explicit ConfigVariantListModel(QObject *parent = nullptr);

    ConfigRoot *root() const { return m_root; }
    void setRoot(ConfigRoot *root);
    QString path() const { return m_path; }
    QVariantList list() const { return m_list; }
    bool valid() const { return m_valid; }

public slots:
    bool set_path(const QString &path);

signals:
    void pathChanged(const QString &path);
    void listChanged(const QVariantList &list);
    void validChanged(bool valid);
    void rootChanged(ConfigRoot *root);

private slots:
    void rootEndInsertRows(const QString &path);
    void rootEndRemoveRows(const QString &path);
    void rootDataChanged(const QString &path);

private:
    void reload();
    void setValid(bool valid);

    QString m_path;
    QVariantList m_list;
    bool m_valid = false;
    QPointer<ConfigRoot> m_root;
};
