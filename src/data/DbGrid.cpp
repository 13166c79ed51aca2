#include "data/DbGrid.h"

#include "data/Query.h"
#include "platform/ErrorHandling.h"
#include "platform/Settings.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaProperty>
#include <QStyledItemDelegate>

namespace {

bool isNumber(const Field& f)
{
    const FieldType t = f.type();
    return t == FieldType::Money || t == FieldType::Integer || t == FieldType::Double;
}

// A width that fits the field's usual content and its title.
int defaultWidth(const Field& f, const QFontMetrics& metrics)
{
    const int chars = f.type() == FieldType::String ? qBound(4, f.size(), 40) : isNumber(f) ? 12 : 10;
    return std::max(metrics.horizontalAdvance(QLatin1Char('0')) * chars, metrics.horizontalAdvance(f.displayLabel())) + 12;
}

} // namespace

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(Query* query)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    beginResetModel();
    m_query = query;
    if (!m_columnsSet)
        defaultColumns();
    endResetModel();
    if (!query)
        return;
    m_connections << connect(query, &Query::rowsReset, this, &QueryModel::reset);
    m_connections << connect(query, &Query::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    m_connections << connect(query, &Query::rowInserted, this, [this](int row) {
        beginInsertRows(QModelIndex(), row, row);
        endInsertRows();
    });
    m_connections << connect(query, &Query::rowRemoved, this, [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        endRemoveRows();
    });
    m_connections << connect(query, &Query::destroyed, this, [this] { setQuery(nullptr); });
}

void QueryModel::reset()
{
    beginResetModel();
    if (!m_columnsSet)
        defaultColumns();
    endResetModel();
    if (!m_columnsSet)
        emit columnsChanged();
}

void QueryModel::defaultColumns()
{
    m_columns.clear();
    if (!m_query)
        return;
    const QFontMetrics metrics{QFont()};
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        const Field& f = m_query->field(i);
        if (f.visible())
            m_columns.append({f.name(), defaultWidth(f, metrics), f.displayLabel()});
    }
}

void QueryModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_columnsSet = true;
    endResetModel();
}

Field* QueryModel::fieldAt(int column) const
{
    if (!m_query || column < 0 || column >= m_columns.size())
        return nullptr;
    Field* f = m_query->findField(m_columns.at(column).fieldName);
    return f && f->bound() ? f : nullptr;
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    Field* f = fieldAt(index.column());
    if (!f || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        RowScope scope(*m_query, index.row());
        // Painting cannot take an exception: a value that cannot be shown shows nothing.
        try {
            return role == Qt::DisplayRole ? f->displayText() : f->editText();
        } catch (const std::exception&) {
            return QVariant();
        }
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumber(*f) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return columnTitle(m_columns.at(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString QueryModel::columnTitle(const GridColumn& column) const
{
    // A column without a title of its own shows its field's label (the field's name when the
    // field has none).
    if (!column.title.isEmpty())
        return column.title;
    const Field* f = m_query ? m_query->findField(column.fieldName) : nullptr;
    return f ? f->displayLabel() : column.fieldName;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const Field* f = fieldAt(index.column());
    if (!m_readOnly && f && !f->readOnly() && !f->calculated() && m_query->canModify())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Field* f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || m_readOnly)
        return false;
    return runGuarded([&] {
        if (m_query->recNo() != index.row())
            m_query->setRecNo(index.row());
        m_query->edit();
        // A refusal names the column as its header shows it.
        f->setEditText(value.toString(), columnTitle(m_columns.at(index.column())));
    });
}

namespace {

// A cell's editor takes no more characters than its field holds, as a bound box does.
class CellEditors : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        const auto* model = qobject_cast<const QueryModel*>(index.model());
        const Field* f = model ? model->fieldAt(index.column()) : nullptr;
        if (auto* box = qobject_cast<QLineEdit*>(editor); box && f && f->size() > 0)
            box->setMaxLength(f->size());
        return editor;
    }
};

} // namespace

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), m_model(new QueryModel(this))
{
    setModel(m_model);
    setItemDelegate(new CellEditors(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &QueryModel::columnsChanged, this, &DbGrid::applyWidths);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::followQuery);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { viewRowChanged(current); });
}

DbGrid::~DbGrid()
{
    if (Query* query = m_model->query())
        query->removeEditorFlush(this);
}

void DbGrid::setQuery(Query* query)
{
    if (Query* old = m_model->query()) {
        disconnect(old, nullptr, this, nullptr);
        old->removeEditorFlush(this);
    }
    m_model->setQuery(query);
    applyWidths();
    if (query) {
        connect(query, &Query::currentRowChanged, this, &DbGrid::followQuery);
        query->addEditorFlush(this, [this] { commitCellEditor(); });
    }
    followQuery();
}

void DbGrid::commitCellEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    const QModelIndex index = currentIndex();
    QWidget* editor = indexWidget(index);
    Field* f = m_model->fieldAt(index.column());
    if (!editor || !f || !m_model->query()->editing() || m_model->query()->recNo() != index.row())
        return;
    // Straight into the field, so that a refusal stops the post that asked for the text.
    const QString typed = editor->metaObject()->userProperty().read(editor).toString();
    if (typed != f->editText())
        f->setEditText(typed, m_model->columnTitle(m_model->columns().at(index.column())));
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QList<GridColumn> DbGrid::columns() const
{
    QList<GridColumn> list = m_model->columns();
    for (int i = 0; i < list.size(); ++i)
        list[i].width = columnWidth(i);
    return list;
}

void DbGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    applyWidths();
    followQuery();
}

void DbGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void DbGrid::applyWidths()
{
    const QList<GridColumn> list = m_model->columns();
    for (int i = 0; i < list.size(); ++i)
        setColumnWidth(i, list.at(i).width);
}

void DbGrid::loadLayout(const QString& layoutName, const QList<GridColumn>& defaults)
{
    QList<GridColumn> list = defaults;
    LoadGridLayout(Settings(), layoutName, list);
    setColumns(list);
    widenToTitles();
}

void DbGrid::widenToTitles()
{
    QList<GridColumn> list = columns();
    for (int i = 0; i < list.size(); ++i)
        list[i].width = std::max(list.at(i).width, horizontalHeader()->sectionSizeHint(i));
    setColumns(list);
}

void DbGrid::followQuery()
{
    Query* q = query();
    if (!q || q->recNo() < 0 || m_following)
        return;
    m_following = true;
    const int column = std::max(currentIndex().column(), 0);
    const QModelIndex target = m_model->index(q->recNo(), column);
    if (target.isValid() && currentIndex().row() != target.row()) {
        setCurrentIndex(target);
        scrollTo(target);
    }
    m_following = false;
}

void DbGrid::viewRowChanged(const QModelIndex& current)
{
    Query* q = query();
    if (m_following || !q || !current.isValid() || current.row() == q->recNo())
        return;
    // Moving may post a pending change; when that fails the grid returns to the query's row.
    if (!runGuarded([&] { q->setRecNo(current.row()); }))
        followQuery();
}
