/*
 * Tests the data-aware grid and the widget binders against a temporary Firebird database. init()
 * builds a fresh database from Schema for each test, with a connection and a PART query. That
 * query has modify SQL, cached writing, a three-place money format, a column label and a Yes/No
 * text hook; cleanup() releases them in reverse order of creation. The tests check what the grid
 * model shows and that the grid's current row and the query's record follow each other. They also
 * check that typing in cells and bound boxes reaches the database as a second connection reads it,
 * and that malformed or oversized figures are refused with exact wording.
 */
#include "DbFixture.h"

#include "data/DataBinders.h"
#include "platform/InputError.h"
#include "data/DbError.h"
#include "data/DbGrid.h"
#include "data/Query.h"
#include "data/UpdateSql.h"
#include "data/WriteStyles.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
// The three parts cover MAINTAINED as 0, 1 and null and a part with no supplier, which the
// Yes/No/blank, checkbox and lookup tests rely on. NET1's numeric(18,4) holds the same four places
// as Money.
const QStringList Schema = {
    "create table SUPPLIER (ID integer not null primary key, NAME varchar(50), SHORTDESC varchar(3))",
    "create table PART (UN varchar(10) not null primary key, DESCRIPTION varchar(40), NET1 numeric(18,4),"
    " MAINTAINED smallint, SUPPLIER integer, NOTES blob sub_type text)",
    "insert into SUPPLIER values (1, 'Unspecified', 'NON')",
    "insert into SUPPLIER values (2, 'Harbour Electrical', 'HAR')",
    "insert into PART values ('SP1', 'Cable', 1234.5, 0, 1, 'first')",
    "insert into PART values ('SP2', 'Clip', 0.25, 1, 2, null)",
    "insert into PART values ('SP3', 'Gland', 7, null, null, null)",
};
}

class TestDbGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gridShowsFormattedColumns();
    void columnsReadAndSetAsList();
    void currentRowFollowsBothWays();
    void gridEditsThroughTheQuery();
    void cellBeingEditedGoesInWithThePost();
    void gridCellRefusesAFigureItsColumnCannotHold_data();
    void gridCellRefusesAFigureItsColumnCannotHold();
    void cancelledInsertLeavesNothingToPost();
    void lineEditBinder();
    void lineEditRejectsBadNumber();
    void checkComboAndMemoBinders();
    void typedTextStopsAtTheColumnsLength();
    void lookupComboStoresKey();

private:
    // Declared database, connection, query; cleanup() resets them in the reverse order, so the
    // query never outlives its connection nor the connection its database.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Query> m_part;
};

void TestDbGrid::initTestCase()
{
    initDataTests();
}

void TestDbGrid::init()
{
    // Clears the dialog texts from earlier tests, so Dialogs::shownTexts() holds only what this
    // test caused.
    Dialogs::clearScript();
    m_db = std::make_unique<TempDatabase>(Schema);
    m_conn = m_db->connect();
    m_part = std::make_unique<Query>(*m_conn, "select UN, DESCRIPTION, NET1, MAINTAINED, SUPPLIER, NOTES from PART order by UN");
    auto update = new UpdateSql(m_part.get());
    // The where clause keys on OLD_UN, the part number as the row was read.
    update->setModifySql("update PART set DESCRIPTION = :DESCRIPTION, NET1 = :NET1, MAINTAINED = :MAINTAINED,"
                         " SUPPLIER = :SUPPLIER, NOTES = :NOTES where UN = :OLD_UN");
    m_part->setUpdateSql(update);
    useCachedWriting(*m_part);
    // Three places with grouping: SP1's 1234.5 shows as 1,234.500, while the edit role keeps the
    // plain 1234.5.
    m_part->defineField("NET1").setDisplayFormat("#,###,##0.000");
    m_part->defineField("DESCRIPTION").setDisplayLabel("Description");
    // Null gives empty text, 1 gives Yes and any other number No; rows SP1, SP2 and SP3 therefore
    // show No, Yes and blank.
    m_part->defineField("MAINTAINED").onGetText = [](const Field& f) {
        return f.isNull() ? QString() : f.asInteger() == 1 ? QStringLiteral("Yes") : QStringLiteral("No");
    };
    m_part->open();
}

void TestDbGrid::cleanup()
{
    m_part.reset();
    m_conn.reset();
    m_db.reset();
}

void TestDbGrid::gridShowsFormattedColumns()
{
    DbGrid grid;
    grid.setQuery(m_part.get());
    QAbstractItemModel* model = grid.model();
    QCOMPARE(model->rowCount(), 3);
    // No column list set, so every one of the query's six fields is a column in select order.
    QCOMPARE(model->columnCount(), 6);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    // Row 0 is SP1 and column 2 is NET1: the display role uses the format, the edit role the bare
    // value.
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("1,234.500"));
    QCOMPARE(model->data(model->index(0, 2), Qt::EditRole).toString(), QStringLiteral("1234.5"));
    QCOMPARE(model->data(model->index(1, 3)).toString(), QStringLiteral("Yes"));
    QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("No"));
    QCOMPARE(model->data(model->index(2, 3)).toString(), QString());
    QVERIFY(model->data(model->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    // Reading cells for display must not move the query off its first record.
    QCOMPARE(m_part->recNo(), 0);   // drawing does not move the query

    // Reopening with other rows refreshes the grid.
    m_part->close();
    // Closing, changing the SQL and reopening the query alone must refresh the same model, with no
    // new setQuery call.
    m_part->setSql("select UN, DESCRIPTION, NET1, MAINTAINED, SUPPLIER, NOTES from PART where UN = 'SP3'");
    m_part->open();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("Gland"));
}

void TestDbGrid::columnsReadAndSetAsList()
{
    DbGrid grid;
    grid.setQuery(m_part.get());
    // MISSING matches no field, yet it still takes a column that shows empty text rather than
    // being dropped.
    grid.setColumns({{"DESCRIPTION", 150, "Part"}, {"NET1", 90, "Net"}, {"MISSING", 40, "Gone"}});
    QCOMPARE(grid.model()->columnCount(), 3);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Part"));
    // Row 1 is SP2, whose NET1 of 0.25 shows as 0.250 under the field's format.
    QCOMPARE(grid.model()->data(grid.model()->index(1, 1)).toString(), QStringLiteral("0.250"));
    QCOMPARE(grid.model()->data(grid.model()->index(1, 2)).toString(), QString());
    grid.setColumnWidth(0, 210);
    const QList<GridColumn> columns = grid.columns();
    QCOMPARE(columns.size(), 3);
    // The width comes back as 210, not 150: columns() reads the grid's current widths.
    QCOMPARE(columns[0], (GridColumn{"DESCRIPTION", 210, "Part"}));
    QCOMPARE(columns[1], (GridColumn{"NET1", 90, "Net"}));
    // The layout survives reopening the query.
    m_part->close();
    m_part->open();
    QCOMPARE(grid.columns()[0].width, 210);
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Net"));
}

void TestDbGrid::currentRowFollowsBothWays()
{
    DbGrid grid;
    grid.setQuery(m_part.get());
    grid.show();
    // Moving the query moves the grid (last is row 2, SP3); setting the grid's index moves the
    // query back to record 1, SP2.
    m_part->last();
    QCOMPARE(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    QCOMPARE(m_part->recNo(), 1);
    QCOMPARE(m_part->field("UN").asString(), QStringLiteral("SP2"));
}

void TestDbGrid::gridEditsThroughTheQuery()
{
    DbGrid grid;
    grid.setQuery(m_part.get());
    QVERIFY(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable);
    // The text goes into the field; post writes the row, and a separate connection then reads the
    // new value.
    QVERIFY(grid.model()->setData(grid.model()->index(0, 2), "12.5"));
    m_part->post();
    QCOMPARE(grid.model()->data(grid.model()->index(0, 2)).toString(), QStringLiteral("12.500"));
    auto other = m_db->connect();
    Query check(*other, "select NET1 from PART where UN = 'SP1'");
    check.open();
    QCOMPARE(check.field(0).asMoney(), Money::parse("12.5"));
    // Read-only must clear the editable flag on a cell that was editable a moment before.
    grid.setReadOnly(true);
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable));
}

// A row posted (the navigator's Post) while a cell's editor is still open takes the typed text with
// it, as a bound box's typing goes in with the post; the editor closes.
void TestDbGrid::cellBeingEditedGoesInWithThePost()
{
    DbGrid grid;
    grid.setQuery(m_part.get());
    grid.show();
    QVERIFY(TestSupport::activate(&grid));
    // The query is put into edit mode first, so the open editor's text has a row to go into when
    // it is posted.
    m_part->edit();
    const QModelIndex cell = grid.model()->index(0, 1);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    // Held as a QPointer because the post may delete the editor; the check after the post accepts
    // either a deleted or a hidden editor.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && grid.isAncestorOf(editor));
    // Selecting all makes the typing replace Cable instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Cable gland"));
    m_part->post();
    QVERIFY(!editor || !editor->isVisible());   // the editor closed
    auto other = m_db->connect();
    Query check(*other, "select DESCRIPTION from PART where UN = 'SP1'");
    check.open();
    QCOMPARE(check.field(0).asString(), QStringLiteral("Cable gland"));
}

void TestDbGrid::gridCellRefusesAFigureItsColumnCannotHold_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // 999999999999999 is above Money's largest value. With a title set, the message names the
    // column by its header, not by NET1.
    QTest::newRow("a column titled") << 2 << "999999999999999" << "The Net price can be at most 922,337,203,685,477.5807."
                                     << "Net price";
    QTest::newRow("money beyond its column") << 2 << "999999999999999"
                                             << "The NET1 can be at most 922,337,203,685,477.5807." << QString();
    QTest::newRow("no number") << 2 << "1-2" << "The NET1 \"1-2\" is not a number: type a number up to "
                                                "922,337,203,685,477.5807." << QString();
    // MAINTAINED is a smallint, so 40000 passes its largest value, 32767.
    QTest::newRow("smallint beyond its column") << 3 << "40000" << "The MAINTAINED can be at most 32767." << QString();
    // SUPPLIER is an integer column, so 1.5 is refused as a fraction, naming the integer's largest
    // value.
    QTest::newRow("a fraction of an integer") << 4 << "1.5" << "The SUPPLIER \"1.5\" is not a whole number: type a "
                                                               "whole number up to 2147483647." << QString();
}

// A cell typed with a figure its column cannot hold is refused in words naming the column and its
// largest value; the row keeps what it held.
void TestDbGrid::gridCellRefusesAFigureItsColumnCannotHold()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, title);
    DbGrid grid;
    grid.setQuery(m_part.get());
    int cell = column;
    if (!title.isEmpty()) {
        // Named as its header shows it, not by the column's stored name.
        grid.setColumns({GridColumn{m_part->field(column).name(), 80, title}});
        cell = 0;
    }
    const QVariant before = m_part->field(column).value();
    // setData must return false, show exactly one message, and leave the field's value as it was.
    QVERIFY(!grid.model()->setData(grid.model()->index(0, cell), typed));
    QCOMPARE(Dialogs::shownTexts(), QStringList{message});
    QCOMPARE(m_part->field(column).value(), before);
}

// The grid moves off the new row as it goes; that move must find nothing left to post.
void TestDbGrid::cancelledInsertLeavesNothingToPost()
{
    DbGrid grid;
    grid.setQuery(m_part.get());
    grid.show();
    m_part->setRecNo(1);
    // Inserting at record 1 puts the new row at grid row 1; cancelling must leave three rows and
    // nothing pending.
    m_part->insert();
    QCOMPARE(grid.currentIndex().row(), 1);
    m_part->cancel();
    QVERIFY(!m_part->editing());
    QVERIFY(!m_part->updatesPending());
    QCOMPARE(m_part->recordCount(), 3);
    QCOMPARE(grid.model()->rowCount(), 3);
}

void TestDbGrid::lineEditBinder()
{
    QLineEdit description, net;
    new LineEditBinder(&description, m_part.get(), "DESCRIPTION");
    new LineEditBinder(&net, m_part.get(), "NET1");
    QCOMPARE(description.text(), QStringLiteral("Cable"));
    // The box's length comes from DESCRIPTION's varchar(40).
    QCOMPARE(description.maxLength(), 40);
    // Without focus the box shows the field's formatted text.
    QCOMPARE(net.text(), QStringLiteral("1,234.500"));   // display text without the focus
    m_part->next();
    QCOMPARE(description.text(), QStringLiteral("Clip"));

    description.setFocus();
    // The text is added after Clip. The query enters edit mode at once, but the field changes only
    // when post copies the box's text in.
    QTest::keyClicks(&description, " 20mm");
    QVERIFY(m_part->editing());
    QCOMPARE(m_part->field("DESCRIPTION").asString(), QStringLiteral("Clip"));   // not yet in the field
    m_part->post();   // the typed text goes in first, then the row is written
    QCOMPARE(m_part->field("DESCRIPTION").asString(), QStringLiteral("Clip 20mm"));
    auto other = m_db->connect();
    Query check(*other, "select DESCRIPTION from PART where UN = 'SP2'");
    check.open();
    QCOMPARE(check.field(0).asString(), QStringLiteral("Clip 20mm"));

    // Cancelling drops the typing.
    QTest::keyClicks(&description, "xyz");
    // Cancel returns the box to the field's posted value, so the unposted xyz disappears.
    m_part->cancel();
    QCOMPARE(description.text(), QStringLiteral("Clip 20mm"));
}

void TestDbGrid::lineEditRejectsBadNumber()
{
    QLineEdit net;
    new LineEditBinder(&net, m_part.get(), "NET1");
    net.setFocus();
    net.selectAll();
    QTest::keyClicks(&net, "12x");
    // Refused in words naming the box (here its field) and its largest value, with the box to mend.
    try {
        // 12x is no number, so post throws an InputError. The error carries the box so the caller
        // can focus it, and the row stays in edit mode.
        m_part->post();
        QFAIL("posted");
    } catch (const InputError& e) {
        QCOMPARE(e.control(), &net);
        QCOMPARE(e.message(),
                 QStringLiteral("The NET1 \"12x\" is not a number: type a number up to 922,337,203,685,477.5807."));
    }
    QVERIFY(m_part->editing());   // nothing lost: the user can mend the text
    m_part->cancel();
    // After cancel, NET1 is back to SP1's stored 1234.5.
    QCOMPARE(m_part->field("NET1").asMoney(), Money::parse("1234.5"));
}

void TestDbGrid::checkComboAndMemoBinders()
{
    QCheckBox maintained;
    QComboBox supplier;
    supplier.addItems({"1", "2"});
    QPlainTextEdit notes;
    // 1 stands for checked and 0 for unchecked: SP1's 0 shows unchecked, SP2's 1 checked, and
    // clicking writes 0 at once.
    new CheckBoxBinder(&maintained, m_part.get(), "MAINTAINED", 1, 0);
    new ComboBoxBinder(&supplier, m_part.get(), "SUPPLIER");
    new MemoBinder(&notes, m_part.get(), "NOTES");
    QVERIFY(!maintained.isChecked());
    QCOMPARE(supplier.currentText(), QStringLiteral("1"));
    QCOMPARE(notes.toPlainText(), QStringLiteral("first"));
    m_part->next();
    QVERIFY(maintained.isChecked());
    QCOMPARE(notes.toPlainText(), QString());

    maintained.click();
    QVERIFY(m_part->editing());
    QCOMPARE(m_part->field("MAINTAINED").asInteger(), 0);
    supplier.setCurrentIndex(0);
    // setCurrentIndex called from code emits no activation signal, so the test emits textActivated
    // itself; the binder writes to the field on activation.
    emit supplier.textActivated(supplier.currentText());
    notes.setFocus();
    // Non-ASCII characters check that the text blob round-trips through the database unchanged.
    notes.insertPlainText(QString::fromUtf8("Prix £3 à l'unité"));
    m_part->post();
    auto other = m_db->connect();
    Query check(*other, "select MAINTAINED, SUPPLIER, NOTES from PART where UN = 'SP2'");
    check.open();
    QCOMPARE(check.field("MAINTAINED").asInteger(), 0);
    QCOMPARE(check.field("SUPPLIER").asInteger(), 1);
    QCOMPARE(check.field("NOTES").asString(), QString::fromUtf8("Prix £3 à l'unité"));
}

// A text box takes no more characters than its column holds, bound or not: an editable list bound
// to a text field, a plain box limited to a field or to a table's column; a figure's box is left as
// it is.
void TestDbGrid::typedTextStopsAtTheColumnsLength()
{
    QComboBox description;
    description.setEditable(true);
    new ComboBoxBinder(&description, m_part.get(), "DESCRIPTION");
    QCOMPARE(description.lineEdit()->maxLength(), 40);
    description.show();
    QVERIFY(TestSupport::activate(&description));
    description.lineEdit()->selectAll();
    // Five times the eleven-character text is 55 characters; only the first 40 are taken, and
    // exactly those are posted.
    QTest::keyClicks(description.lineEdit(), QString("Cable tray ").repeated(5));
    QCOMPARE(description.currentText(), QString("Cable tray ").repeated(5).left(40));
    m_part->post();
    QCOMPARE(m_part->field("DESCRIPTION").asString(), QString("Cable tray ").repeated(5).left(40));

    QLineEdit byField, byColumn, shortName, figure;
    limitToField(&byField, m_part->field("DESCRIPTION"));
    limitToColumn(&byColumn, *m_conn, "PART", "DESCRIPTION");
    limitToColumn(&shortName, *m_conn, "SUPPLIER", "SHORTDESC");
    limitToColumn(&figure, *m_conn, "PART", "NET1");
    QCOMPARE(byField.maxLength(), 40);
    QCOMPARE(byColumn.maxLength(), 40);
    QCOMPARE(shortName.maxLength(), 3);
    // 32767 is QLineEdit's default limit: a numeric column leaves the box unlimited.
    QCOMPARE(figure.maxLength(), 32767);
}

void TestDbGrid::lookupComboStoresKey()
{
    Query suppliers(*m_conn, "select ID, NAME from SUPPLIER order by NAME");
    suppliers.open();
    QComboBox box;
    // The list is ordered by NAME, so supplier 2 comes first and Unspecified (ID 1) second. The
    // box shows names but stores IDs in the SUPPLIER field.
    new LookupComboBinder(&box, m_part.get(), "SUPPLIER", &suppliers, "ID", "NAME");
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.currentText(), QStringLiteral("Unspecified"));
    m_part->last();   // no supplier
    // SP3 has a null supplier, so no entry is selected.
    QCOMPARE(box.currentIndex(), -1);
    box.setCurrentIndex(0);
    // Emitted by hand for the same reason as textActivated above; choosing entry 0 stores that
    // supplier's ID, 2.
    emit box.activated(0);
    QCOMPARE(m_part->field("SUPPLIER").asInteger(), 2);   // Harbour Electrical sorts first
    m_part->post();
    QCOMPARE(box.currentText(), QStringLiteral("Harbour Electrical"));
}

QTEST_MAIN(TestDbGrid)
#include "test_dbgrid.moc"
