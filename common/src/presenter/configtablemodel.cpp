/*
 * Presents a table message as a coloured grid, and one of its header lists as a single row of
 * breakpoints. Views read from a private copy of the table, never from the live message. A new
 * path, root or mounted message reloads that copy in a model reset, as does a change above the
 * table. A change at or below it is compared with the copy first, so that plain value edits
 * repaint cells without a reset. Each copy also renews the minimum and maximum from which the
 * colours are computed.
 */
#include "configtablemodel.h"

#include "configdifferencereporter.h"
#include "propertysetter.h"
#include "protobufreflection.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <cmath>
#include <limits>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// A declared size as a count for views: a size past int's range (a damaged file) must not turn
// negative.
int countOf(uint32_t declared)
{
    // A declared size of 3000000000 becomes 2147483647. Clamping comes before the cast, while the
    // value is still unsigned.
    return int(std::min<uint32_t>(declared, uint32_t(std::numeric_limits<int>::max())));
}

// Matches the text anywhere in a path and with its exact case, so a field name is also found
// behind a parent or before an index.
bool anyContains(const QStringList &paths, QLatin1String text)
{
    for (const QString &path : paths) {
        if (path.contains(text))
            return true;
    }
    return false;
}

// Together with isAbove() this sorts a change into compare, reload or ignore; a relation that
// neither accepts does not concern the table.
bool isAtOrBelow(PathRelation relation)
{
    return relation == PathRelation::Same || relation == PathRelation::Child || relation == PathRelation::Grandchild
        || relation == PathRelation::Descendant;
}

bool isAbove(PathRelation relation)
{
    return relation == PathRelation::Parent || relation == PathRelation::Grandparent
        || relation == PathRelation::Ancestor;
}

} // namespace

ConfigTableModel::ConfigTableModel(QObject *parent) : QAbstractTableModel(parent), m_tableColors(defaultTableColors())
{
    connect(this, &ConfigTableModel::pathChanged, this, &ConfigTableModel::reload);
}

const QList<QColor> &ConfigTableModel::defaultTableColors()
{
    // Built on the first call and shared from then on; a model that edits its colours detaches its
    // own copy of the list.
    static const QList<QColor> colors{QColor(QStringLiteral("aqua")), QColor(QStringLiteral("lime")),
                                      QColor(QStringLiteral("yellow")), QColor(QStringLiteral("orange")),
                                      QColor(QStringLiteral("red"))};
    return colors;
}

void ConfigTableModel::setRoot(ConfigRoot *root)
{
    // Rows added or removed at or above the table can create, replace or remove the message that
    // holds it, and nothing else announces that.
    if (!followConfigRoot(this, m_root, root,
                          ConfigRootHandlers<ConfigTableModel>{
                              .messageChanged = &ConfigTableModel::reload,
                              .dataChanged = &ConfigTableModel::rootDataChanged,
                              .endInsertRows = &ConfigTableModel::rootEndRows,
                              .endRemoveRows = &ConfigTableModel::rootEndRows,
                          }))
        return;
    emit rootChanged(root);
    reload();
}

bool ConfigTableModel::set_path(const QString &path)
{
    return assignAndNotify(this, m_path, path, &ConfigTableModel::pathChanged);
}

bool ConfigTableModel::set_textColorLight(const QColor &textColorLight)
{
    return assignAndNotify(this, m_textColorLight, textColorLight, &ConfigTableModel::textColorLightChanged);
}

bool ConfigTableModel::set_textColorDark(const QColor &textColorDark)
{
    return assignAndNotify(this, m_textColorDark, textColorDark, &ConfigTableModel::textColorDarkChanged);
}

bool ConfigTableModel::set_tableColors(const QList<QColor> &tableColors)
{
    return assignAndNotify(this, m_tableColors, tableColors, &ConfigTableModel::tableColorsChanged);
}

void ConfigTableModel::setOrAddTableColor(int index, const QColor &color)
{
    // Any index past the end appends exactly one colour: with 5 colours, index 9 fills position 5.
    if (index < 0)
        return;
    if (index < m_tableColors.size())
        m_tableColors[index] = color;
    else
        m_tableColors.append(color);
}

void ConfigTableModel::clearTableColors()
{
    m_tableColors.clear();
}

int ConfigTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children: tree-walking views and testers ask.
    return parent.isValid() ? 0 : countOf(m_snapshot.rowcount());
}

int ConfigTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : countOf(m_snapshot.columncount());
}

QVariant ConfigTableModel::data(const QModelIndex &index, int role) const
{
    // The grid has the declared size, which can exceed the rows and cells stored. With 4 rows
    // declared and 3 stored, row 3 is shown empty instead of reading past the end.
    if (!index.isValid() || index.row() >= m_snapshot.rows_size())
        return {};
    const api::TableRow &row = m_snapshot.rows(index.row());
    if (index.column() >= row.columns_size())
        return {};
    const double value = row.columns(index.column());
    // Worked out on demand, so that a request for the plain value does not pay for a colour.
    const auto background = [&] { return gradientColour(m_maximum, m_minimum, m_tableColors, value); };
    switch (role) {
    case Qt::DisplayRole:
        return value;
    case Qt::BackgroundRole:
        return background();
    case Qt::ForegroundRole:
        return contrastingColour(background(), m_textColorDark, m_textColorLight);
    // Both colours in one value, background first, so a delegate needs a single read and the
    // background is computed once.
    case CellColorsRole: {
        const QColor back = background();
        return QVariantList{back, contrastingColour(back, m_textColorDark, m_textColorLight)};
    }
    default:
        return {};
    }
}

QVariant ConfigTableModel::headerData(int section, Qt::Orientation orientation, int) const
{
    if (section >= 0) {
        if (orientation == Qt::Horizontal && section < m_snapshot.columnheaders_size())
            return m_snapshot.columnheaders(section);
        if (orientation == Qt::Vertical && section < m_snapshot.rowheaders_size())
            return m_snapshot.rowheaders(section);
    }
    // Sections without a stored header show their zero-based number: with 3 column headers,
    // section 3 shows 3.
    return section;
}

QHash<int, QByteArray> ConfigTableModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(Qt::BackgroundRole, QByteArrayLiteral("background"));
    names.insert(Qt::ForegroundRole, QByteArrayLiteral("foreground"));
    names.insert(CellColorsRole, QByteArrayLiteral("cellColors"));
    return names;
}

// Needs a followed root with a mounted message, which callers check. Tells a parent that does not
// declare the field (NoField) from a path that leads to no usable table (Unresolved); the output
// is non-null only for Table.
ConfigTableModel::Lookup ConfigTableModel::lookUp(const QString &path, const api::Table **table) const
{
    *table = nullptr;
    const auto [parentPath, name] = splitFieldPath(path);
    const Message *parent = readMessageByPath(m_root->message(), parentPath);
    if (!parent)
        return Lookup::Unresolved;
    const FieldDescriptor *field = parent->GetDescriptor()->FindFieldByName(name.toStdString());
    if (!field)
        return Lookup::NoField;
    // For a field that is not a message the type is null, so this one comparison also turns away
    // numbers and texts.
    if (field->is_repeated() || field->message_type() != api::Table::descriptor())
        return Lookup::Unresolved;
    // A table of a dynamic message pool is no api::Table object even when its type matches.
    *table = dynamic_cast<const api::Table *>(&parent->GetReflection()->GetMessage(*parent, field));
    return *table ? Lookup::Table : Lookup::Unresolved;
}

void ConfigTableModel::reload()
{
    if (m_path.isEmpty() || !m_root || !m_root->hasMessage()) {
        m_resolvedPath = m_path;
        beginResetModel();
        invalidate();
        endResetModel();
        return;
    }
    // Kept even if the lookup below fails, because followChange() compares later changes with it,
    // and one of those may bring the table into being.
    m_resolvedPath = resolveAllNegativeIndices(m_root->message(), m_path);
    const api::Table *table = nullptr;
    const Lookup found = lookUp(m_resolvedPath, &table);
    beginResetModel();
    if (found == Lookup::Table) {
        updateChannelIds(*table);
        takeSnapshot(*table);
    } else if (found == Lookup::Unresolved) {
        invalidate();
    }
    endResetModel();
    // Comes after the reset has ended, so a slot that reacts to valid turning true finds the new
    // rows and columns.
    setValid(found != Lookup::Unresolved);
}

// Empties the data behind the row and column counts, so it has to run between beginResetModel()
// and endResetModel().
void ConfigTableModel::invalidate()
{
    m_snapshot.Clear();
    m_minimum = 0.0;
    m_maximum = 0.0;
    setValid(false);
}

void ConfigTableModel::setValid(bool valid)
{
    assignAndNotify(this, m_valid, valid, &ConfigTableModel::validChanged);
}

void ConfigTableModel::updateChannelIds(const api::Table &live)
{
    if (const int id = int(live.columnchannelid()); id != m_columnChannelId) {
        // Stored before the signal, so that a slot reading the property gets the new id.
        m_columnChannelId = id;
        emit columnChannelIdChanged(id);
    }
    if (const int id = int(live.rowchannelid()); id != m_rowChannelId) {
        m_rowChannelId = id;
        emit rowChannelIdChanged(id);
    }
}

void ConfigTableModel::takeSnapshot(const api::Table &live)
{
    // A deep copy: later edits of the live table leave it untouched, which gives applyDifference()
    // an earlier state to compare with.
    m_snapshot.CopyFrom(live);
    double minimum = std::numeric_limits<double>::max();
    // The most negative double, not min(), which is the smallest positive one and would stay the
    // maximum of a table with only negative cells. Cells 3, -2 and 7 give -2 and 7.
    double maximum = std::numeric_limits<double>::lowest();
    for (const api::TableRow &row : m_snapshot.rows()) {
        for (const double value : row.columns()) {
            // A NaN compares with nothing and so moves neither end.
            if (value < minimum)
                minimum = value;
            if (value > maximum)
                maximum = value;
        }
    }
    m_minimum = minimum;
    m_maximum = maximum;
}

void ConfigTableModel::rootDataChanged(const QString &path)
{
    if (!m_root || !m_root->hasMessage() || path.isEmpty() || m_path.isEmpty())
        return;
    followChange(path);
}

void ConfigTableModel::rootEndRows(const QString &path)
{
    if (!m_root || !m_root->hasMessage() || path.isEmpty() || m_path.isEmpty())
        return;
    followChange(path);
}

// Uses the root and its message unchecked; both slots that call it test them first.
void ConfigTableModel::followChange(const QString &path)
{
    const PathRelation relation = changedPathRelation(m_root->message(), path, m_resolvedPath);
    // A change above may have put another message in the table's place, so the path is resolved
    // again instead of comparing two unrelated tables.
    if (isAbove(relation)) {
        reload();
        return;
    }
    if (!isAtOrBelow(relation))
        return;
    const api::Table *live = nullptr;
    if (lookUp(m_resolvedPath, &live) == Lookup::Table)
        applyDifference(*live);
}

// Brings the copy up to date with the smallest announcement that fits: a reset when the shape
// changed, otherwise changed cells and, if needed, headers.
void ConfigTableModel::applyDifference(const api::Table &live)
{
    updateChannelIds(live);
    google::protobuf::util::MessageDifferencer differencer;
    ConfigDifferenceReporter reporter;
    differencer.ReportDifferencesTo(&reporter);
    // Has to run before takeSnapshot(), after which both sides would be equal and no difference
    // would be found.
    differencer.Compare(m_snapshot, live);
    const QStringList modified = reporter.modifiedPaths();
    // A new count, or entries added or removed, can alter the grid's shape, which dataChanged
    // cannot express to views.
    if (anyContains(modified, QLatin1String("columnCount")) || anyContains(modified, QLatin1String("rowCount"))
        || !reporter.addedPaths().isEmpty() || !reporter.deletedPaths().isEmpty()) {
        beginResetModel();
        takeSnapshot(live);
        endResetModel();
        return;
    }
    // These calls are virtual: for a table of 4 rows and 8 columns, ConfigTableAxisModel on its Y
    // axis answers 1 and 4, so the range announced below fits its own grid. The counts still hold
    // after the new copy, since a changed count has already led to a reset.
    const int rows = rowCount();
    const int columns = columnCount();
    if (modified.isEmpty() || rows <= 0 || columns <= 0)
        return;
    takeSnapshot(live);
    // Every cell's colour depends on the range of the whole table, so one edit repaints the grid.
    emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::DisplayRole, CellColorsRole});
    if (anyContains(modified, QLatin1String("columnHeaders")))
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
    if (anyContains(modified, QLatin1String("rowHeaders")))
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

ConfigTableAxisModel::ConfigTableAxisModel(QObject *parent) : ConfigTableModel(parent) { }

bool ConfigTableAxisModel::set_axis(int axis)
{
    return assignAndNotify(this, m_axis, axis, &ConfigTableAxisModel::axisChanged);
}

// Points into the snapshot, so use it at once and do not keep it across a reload. Null when
// neither axis is chosen.
const google::protobuf::RepeatedField<double> *ConfigTableAxisModel::breakpoints() const
{
    if (m_axis == AxisX)
        return &snapshot().columnheaders();
    if (m_axis == AxisY)
        return &snapshot().rowheaders();
    return nullptr;
}

int ConfigTableAxisModel::rowCount(const QModelIndex &parent) const
{
    // The breakpoints lie side by side in one row, whichever axis they come from.
    return parent.isValid() ? 0 : 1;
}

int ConfigTableAxisModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_axis == AxisX)
        return ConfigTableModel::columnCount(parent);
    // The Y axis is laid on its side: the table's rows become columns here. The call must name the
    // base class, as this class's own rowCount() answers 1.
    if (m_axis == AxisY)
        return ConfigTableModel::rowCount(parent);
    return 0;
}

QVariant ConfigTableAxisModel::data(const QModelIndex &index, int role) const
{
    // A breakpoint under every role would read as an alignment, a check state or a size to
    // views that ask for those.
    if (!index.isValid() || index.row() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto *values = breakpoints();
    // The column count comes from the table's declared size, so there can be more columns than
    // stored breakpoints; the surplus stays empty.
    if (!values || index.column() >= values->size())
        return {};
    return values->Get(index.column());
}

QVariant ConfigTableAxisModel::headerData(int section, Qt::Orientation, int) const
{
    // Numbers the breakpoints from 1: section 0 is labelled 1.
    return section + 1;
}

// Direct access by position for callers without a model index. Unlike data(), it answers 0 when
// there is no such breakpoint, so the result is always a number.
QVariant ConfigTableAxisModel::headerValue(int index) const
{
    const auto *values = breakpoints();
    if (!values || index < 0 || index >= values->size())
        return 0;
    return values->Get(index);
}
