#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include "configroot.h"
#include "messages.pb.h"

// One lookup table of a mounted configuration as a grid for the table editor: its cells, its
// column and row breakpoints as headers, and for each cell a background from a colour scale spread
// over the table's value range with a text colour that reads on it. The model keeps its own copy
// of the table and, after each change the root reports at or below the table, compares the copy
// with the live table: value edits are announced as changed data (the view keeps its selection),
// anything that changes the shape resets the model. It only reads; edits go through the
// configuration presenter.
class ConfigTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(ConfigRoot *root READ root WRITE setRoot NOTIFY rootChanged)
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY pathChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(int columnChannelId READ columnChannelId NOTIFY columnChannelIdChanged)
    Q_PROPERTY(int rowChannelId READ rowChannelId NOTIFY rowChannelIdChanged)
    Q_PROPERTY(QColor textColorLight READ textColorLight WRITE set_textColorLight NOTIFY textColorLightChanged)
    Q_PROPERTY(QColor textColorDark READ textColorDark WRITE set_textColorDark NOTIFY textColorDarkChanged)
    Q_PROPERTY(QList<QColor> tableColors READ tableColors WRITE set_tableColors NOTIFY tableColorsChanged)

public:
    enum Role : int {
        CellColorsRole = Qt::UserRole + 1,
    };

    explicit ConfigTableModel(QObject *parent = nullptr);

    // aqua, lime, yellow, orange, red: the scale every model starts with.
    static const QList<QColor> &defaultTableColors();

    ConfigRoot *root() const { return m_root; }
    void setRoot(ConfigRoot *root);
    QString path() const { return m_path; }
    bool valid() const { return m_valid; }
    int columnChannelId() const { return m_columnChannelId; }
    int rowChannelId() const { return m_rowChannelId; }
    QColor textColorLight() const { return m_textColorLight; }
    QColor textColorDark() const { return m_textColorDark; }
    QList<QColor> tableColors() const { return m_tableColors; }

    // The smallest and largest cell value of the table last copied; 0 to 100 before any.
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    bool set_path(const QString &path);
    bool set_textColorLight(const QColor &textColorLight);
    bool set_textColorDark(const QColor &textColorDark);
    bool set_tableColors(const QList<QColor> &tableColors);
    // Replaces the entry at `index`, or appends when there is none there; a negative index does
    // nothing. Cells take the scale on their next read; nothing is announced.
    void setOrAddTableColor(int index, const QColor &color);
    void clearTableColors();

signals:
    void pathChanged(const QString &path);
    void validChanged(bool valid);
    void columnChannelIdChanged(int columnChannelId);
    void rowChannelIdChanged(int rowChannelId);
    void textColorLightChanged(const QColor &textColorLight);
    void textColorDarkChanged(const QColor &textColorDark);
    void tableColorsChanged(const QList<QColor> &tableColors);
    void rootChanged(ConfigRoot *root);

protected slots:
    void rootDataChanged(const QString &path);

protected:
    // Every read of cells and breakpoints goes to this copy, never to the live configuration.
    const api::Table &snapshot() const { return m_snapshot; }

private slots:
    void rootEndRows(const QString &path);

private:
    enum class Lookup { Table, NoField, Unresolved };
    // The live table at `path`, looked up afresh: read-only, so an absent table reads as the
    // empty default and nothing is created. Held by nobody between notifications, since an edit
    // can remove or create the message that holds it.
    Lookup lookUp(const QString &path, const api::Table **table) const;
    void reload();
    void invalidate();
    void followChange(const QString &path);
    void applyDifference(const api::Table &live);
    void takeSnapshot(const api::Table &live);
    void updateChannelIds(const api::Table &live);
    void setValid(bool valid);

    QString m_path;
    bool m_valid = false;
    int m_columnChannelId = 0;
    int m_rowChannelId = 0;
    QColor m_textColorLight{QStringLiteral("white")};
    QColor m_textColorDark{QStringLiteral("black")};
    QList<QColor> m_tableColors;
    api::Table m_snapshot;
    QPointer<ConfigRoot> m_root;
    // The path with its negative indices as they stood at the last reload: notifications are
    // compared with it and the live table is looked up along it.
    QString m_resolvedPath;
    double m_minimum = 0.0;
    double m_maximum = 100.0;
};

// One axis of a table, its column breakpoints (AxisX) or its row breakpoints (AxisY), as a
// table of one row for the axis editors. It follows its table as the table model does.
class ConfigTableAxisModel : public ConfigTableModel
{
    Q_OBJECT
    Q_PROPERTY(int axis READ axis WRITE set_axis NOTIFY axisChanged)
    Q_PROPERTY(int axisChannelId READ axisChannelId NOTIFY axisChannelIdChanged)

public:
    enum TableAxis {
        AxisX = 0,
        AxisY = 1,
    };
    Q_ENUM(TableAxis)

    explicit ConfigTableAxisModel(QObject *parent = nullptr);

    int axis() const { return m_axis; }
    // Nothing assigns it: views take the axis channel from the table model's channel ids.
    int axisChannelId() const { return m_axisChannelId; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // Views set the axis once, before the path; the model is not reset for it.
    bool set_axis(int axis);
    // The breakpoint at `index` of the axis; 0 past the last one, for a negative index and for an
    // unknown axis.
    QVariant headerValue(int index) const;

signals:
    void axisChanged(int axis);
    void axisChannelIdChanged(int axisChannelId);

private:
    const google::protobuf::RepeatedField<double> *breakpoints() const;

    int m_axis = AxisX;
    int m_axisChannelId = 0;
};
