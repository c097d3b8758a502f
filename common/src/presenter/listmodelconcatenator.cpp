/*
 * Answers role name lookups with the first source's names, or an empty hash while there is no
 * source.
 */
#include "listmodelconcatenator.h"

ListModelConcatenator::ListModelConcatenator(QObject *parent) : QConcatenateTablesProxyModel(parent) { }

QHash<int, QByteArray> ListModelConcatenator::roleNames() const
{
    const QList<QAbstractItemModel *> sources = sourceModels();
    if (sources.isEmpty())
        return {};
    return sources.first()->roleNames();
}
