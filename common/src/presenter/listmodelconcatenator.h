#pragma once

#include <QConcatenateTablesProxyModel>

// Several list models shown one after the other. QML delegates address rows by role name, so
// the role names are those of the first source; every source is expected to use the same roles.
class ListModelConcatenator : public QConcatenateTablesProxyModel
{
    Q_OBJECT

public:
    explicit ListModelConcatenator(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
};
