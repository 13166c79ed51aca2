#pragma once
#include "platform/GridLayout.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

class Field;
class Query;

// The rows of a query for item views. Each column shows one field: its display text (display
// format and text hook), its edit text for editing, its title and width from the column list.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);

    void setQuery(Query* query);
    Query* query() const { return m_query; }

    // The columns shown. Until columns are set, every visible field is shown, titled with its
    // display label.
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const { return m_columns; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool readOnly() const { return m_readOnly; }
    // The field of a column; null when the query has no such field.
    Field* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The title a column shows: its own, else its field's label.
    QString columnTitle(const GridColumn& column) const;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The default columns were made again from the fields.
    void columnsChanged();

private:
    void reset();
    void defaultColumns();

    QPointer<Query> m_query;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns;
    bool m_columnsSet = false;
    bool m_readOnly = false;
};

// A grid over a query: its current row follows the query's and moving in the grid moves the query.
// The columns (field, width, title) can be read and set as a list for saved layouts.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    // The grid's query; a cell being edited puts its text into the row when the row is posted.
    void setQuery(Query* query);
    Query* query() const { return m_model->query(); }
    QueryModel* queryModel() const { return m_model; }

    // The columns with their current widths.
    QList<GridColumn> columns() const;
    void setColumns(const QList<GridColumn>& columns);
    // Widens every column that is narrower than its title in the header's font, so that no title
    // is cut off; the widths stay with the columns.
    void widenToTitles();
    // The columns `defaults` changed by the layout stored under `layoutName` (every user's settings),
    // widened to their titles.
    void loadLayout(const QString& layoutName, const QList<GridColumn>& defaults);
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_model->readOnly(); }

private:
    void applyWidths();
    // The text of the cell being edited goes into its field (a refusal is raised) and the editor closes.
    void commitCellEditor();
    void followQuery();
    void viewRowChanged(const QModelIndex& current);

    QueryModel* m_model;
    bool m_following = false;
};
