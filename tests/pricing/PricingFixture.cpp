#include "PricingFixture.h"

#include "data/Query.h"
#include "data/StoredProc.h"
#include "TestSupport.h"
#include "platform/FirebirdEnvironment.h"

#include <QThread>

namespace Pricing {

Workbench::Workbench(const QString& numberPrefix) : m_connection(m_database.params()), m_prefix(numberPrefix)
{
    m_connection.connect();
}

std::unique_ptr<Workbench> openWorkbench(const QString& numberPrefix)
{
    setupFirebirdEnvironment(TestSupport::binDir());
    return std::make_unique<Workbench>(numberPrefix);
}

ConnectionParams Workbench::estimator(const QString& user)
{
    m_connection.executeImmediate(QStringLiteral("GRANT ESTIMATOR TO %1").arg(user));
    m_connection.commit();
    return params(user, QStringLiteral("ESTIMATOR"));
}

void Workbench::rollbackPending()
{
    if (m_connection.inTransaction())
        m_connection.rollback();
}

namespace {

// Columns of a new section that come from row 0.
const QStringList RowZeroSettings = [] {
    QStringList columns = {"MCD", "COMRATE", "TOTALCOMMARKUP", "MAINTRATE", "TOTALMAINTMARKUP"};
    for (int n = 1; n <= 10; ++n)
        columns << QStringLiteral("MATMARKUP%1").arg(n) << QStringLiteral("L%1RATE").arg(n)
                << QStringLiteral("L%1MARKUP").arg(n);
    return columns;
}();

QString exactText(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("<null>");
    if (value.canConvert<Money>() && value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toString();
    return value.toString();
}

void execute(Connection& connection, const QString& sql, const QVariantMap& params)
{
    Query q(connection, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.param(it.key()).setValue(it.value());
    q.execute();
}

QVariant money(Money m) { return QVariant::fromValue(m); }

// A line's key, by the parameter names of the item statements.
QVariantMap itemKey(const QString& number, const Item& item)
{
    return {{"ESTIMATE", number}, {"SECTIONNO", item.section}, {"SUBSECTIONNO", item.subsection}, {"INDEXID", item.indexId}};
}

// A line's quantity, unit values and types, by the parameter names of the item statements.
QVariantMap itemFigures(const Item& item)
{
    return {{"QTY", money(item.qty)}, {"TRADE", money(item.trade)}, {"COST", money(item.cost)},
            {"FIT", money(item.fit)}, {"COM", money(item.com)}, {"MAINT", money(item.maint)},
            {"MATTYPE", item.matType}, {"LABTYPE", item.labType}};
}

}

namespace {

Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }


}

Item line(int section, int sectionQty, const char* qty, const char* trade, const char* cost, const char* fit,
          const char* com, const char* maint, int mat, int lab)
{
    Item i;
    i.section = section;
    i.sectionQty = sectionQty;
    i.qty = dec(qty);
    i.trade = dec(trade);
    i.cost = dec(cost);
    i.fit = dec(fit);
    i.com = dec(com);
    i.maint = dec(maint);
    i.matType = mat;
    i.labType = lab;
    return i;
}

Settings workedSettings()
{
    Settings s;
    s.mcd = dec("2.5");
    s.comRate = dec("30");
    s.comMarkup = dec("10");
    s.maintRate = dec("25");
    s.maintMarkup = dec("5");
    s.matMarkup = {dec("20"), dec("15"), dec("12.5")};
    s.labRate = {dec("40"), dec("55.50"), dec("32.25")};
    s.labMarkup = {dec("25"), dec("30"), dec("17.5")};
    return s;
}

QList<Item> workedItems()
{
    return {line(1, 1, "10", "12.5", "10", "0.5", "0.1", "0", 1, 1),
            line(1, 1, "2.5", "81.2", "64.9633", "1.75", "0", "0.25", 3, 3),
            line(2, 3, "4.5", "20", "16.3333", "1.25", "0", "0.2", 2, 2),
            line(2, 3, "7", "3.15", "2.6775", "0.35", "0.05", "0", 1, 1)};
}

void startWorkedExample(Estimate& estimate)
{
    estimate.create(workedSettings());
    estimate.addSection(1, 1, "Ground floor");
    estimate.addSection(2, 3, "Upper floors");
    estimate.addPrelim(0, "A", Money(), dec("150"));
    estimate.addPrelim(2, "L", dec("10"), Money());
    estimate.addPsum(0, dec("500"));
    estimate.addPsum(1, dec("120"));
    Item text;
    text.text = true;
    estimate.insertItem(text);
}

LineValues lineValues(const Item& item)
{
    if (item.text)
        return {};
    return {item.qty * item.trade, item.qty * item.cost, item.qty * item.fit, item.qty * item.com,
            item.qty * item.maint};
}

QStringList differences(const Snapshot& expected, const Snapshot& actual)
{
    QStringList lines;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QString other = actual.value(it.key(), QStringLiteral("<missing>"));
        if (other != it.value())
            lines << QStringLiteral("%1: expected %2, got %3").arg(it.key(), it.value(), other);
    }
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("%1: unexpected %2").arg(it.key(), it.value());
    }
    return lines;
}

Estimate::Estimate(Connection& connection, const QString& number)
    : m_connection(connection), m_number(number)
{
}

void Estimate::create(const Settings& s)
{
    execute(m_connection, "INSERT INTO HEADER (ESTIMATE) VALUES (:ESTIMATE)", {{"ESTIMATE", m_number}});
    QVariantMap values = {{"ESTIMATE", m_number},
                          {"MCD", money(s.mcd)},
                          {"COMRATE", money(s.comRate)},
                          {"TOTALCOMMARKUP", money(s.comMarkup)},
                          {"MAINTRATE", money(s.maintRate)},
                          {"TOTALMAINTMARKUP", money(s.maintMarkup)}};
    for (int n = 1; n <= 10; ++n) {
        values[QStringLiteral("MATMARKUP%1").arg(n)] = money(s.matMarkup[n - 1]);
        values[QStringLiteral("L%1RATE").arg(n)] = money(s.labRate[n - 1]);
        values[QStringLiteral("L%1MARKUP").arg(n)] = money(s.labMarkup[n - 1]);
    }
    execute(m_connection,
            QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME, %1) "
                           "VALUES (:ESTIMATE, 0, ' ALL SECTIONS', :%2)")
                .arg(RowZeroSettings.join(", "), RowZeroSettings.join(", :")),
            values);
}

void Estimate::addSection(int sectionNo, int qty, const QString& name)
{
    execute(m_connection,
            QStringLiteral("INSERT INTO SECTIONMARKUP (ESTIMATE, SECTIONNO, SECTIONNAME, SECTIONQTY, "
                           "USESUBSECTIONS, COMPLETED, SUBSECTIONCTR, %1) "
                           "SELECT ESTIMATE, :SECTIONNO, :NAME, :QTY, 0, 0, 0, %1 FROM SECTIONMARKUP "
                           "WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = 0")
                .arg(RowZeroSettings.join(", ")),
            {{"ESTIMATE", m_number},
             {"SECTIONNO", sectionNo},
             {"QTY", qty},
             {"NAME", name.isEmpty() ? QStringLiteral("Section %1").arg(sectionNo) : name}});
}

void Estimate::addSubsection(int sectionNo, int subsectionNo, int qty)
{
    execute(m_connection,
            "INSERT INTO SUBSECTION (ESTIMATE, SECTIONNO, SUBSECTIONNO, NAME, QTY) "
            "VALUES (:ESTIMATE, :SECTIONNO, :SUBSECTIONNO, :NAME, :QTY)",
            {{"ESTIMATE", m_number},
             {"SECTIONNO", sectionNo},
             {"SUBSECTIONNO", subsectionNo},
             {"NAME", QStringLiteral("Sub-section %1").arg(subsectionNo)},
             {"QTY", qty}});
}

void Estimate::setSectionQty(int sectionNo, int qty)
{
    execute(m_connection,
            "UPDATE SECTIONMARKUP SET SECTIONQTY = :QTY WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO",
            {{"ESTIMATE", m_number}, {"SECTIONNO", sectionNo}, {"QTY", qty}});
}

void Estimate::insertItem(Item& item)
{
    if (item.indexId == 0) {
        StoredProc next(m_connection, QStringLiteral("SPGET_NEXT_ITEMINDEXID"));
        next.param("ESTIMATE").setAsString(m_number);
        next.execute();
        item.indexId = int(next.field("ID").asInteger());
    }
    QVariantMap values = itemKey(m_number, item);
    if (item.text) {
        execute(m_connection,
                "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, UN, ITEM_TYPE, DESCRIPTION) "
                "VALUES (:ESTIMATE, :SECTIONNO, :SUBSECTIONNO, :INDEXID, 'TEXT', 'T', 'A line of text')",
                values);
        return;
    }
    values.insert({{"SECTIONQTY", item.sectionQty}, {"SUBSECTIONQTY", item.subsectionQty}});
    values.insert(itemFigures(item));
    increase(item);
    execute(m_connection,
            "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, "
            "ITEM_TYPE, QTY, ACTUALTRADE, ACTUALCOST, FIT, COMTIME, MAINTTIME, ORGFIT, ORGCOMTIME, "
            "ORGMAINTTIME, MATTYPE, LABTYPE) VALUES (:ESTIMATE, :SECTIONNO, :SUBSECTIONNO, :INDEXID, "
            ":SECTIONQTY, :SUBSECTIONQTY, 'SP_NON_DB', 'N', :QTY, :TRADE, :COST, :FIT, :COM, :MAINT, "
            ":FIT, :COM, :MAINT, :MATTYPE, :LABTYPE)",
            values);
}

void Estimate::updateItem(const Item& before, const Item& after)
{
    decrease(before);
    QVariantMap values = itemKey(m_number, before);
    values.insert(itemFigures(after));
    execute(m_connection,
            "UPDATE ITEM SET QTY = :QTY, ACTUALTRADE = :TRADE, ACTUALCOST = :COST, FIT = :FIT, "
            "COMTIME = :COM, MAINTTIME = :MAINT, MATTYPE = :MATTYPE, LABTYPE = :LABTYPE "
            "WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO AND SUBSECTIONNO = :SUBSECTIONNO "
            "AND INDEXID = :INDEXID",
            values);
    increase(after);
}

void Estimate::deleteItem(const Item& item)
{
    if (!item.text)
        decrease(item);
    execute(m_connection,
            "DELETE FROM ITEM WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO "
            "AND SUBSECTIONNO = :SUBSECTIONNO AND INDEXID = :INDEXID",
            itemKey(m_number, item));
}

void Estimate::increase(const Item& item) { totals(QStringLiteral("INCREASE_TOTALS"), item); }

void Estimate::decrease(const Item& item) { totals(QStringLiteral("DECREASE_TOTALS"), item); }

void Estimate::totals(const QString& procedure, const Item& item)
{
    const LineValues v = lineValues(item);
    StoredProc proc(m_connection, procedure);
    proc.param("ESTIMATE").setAsString(m_number);
    proc.param("SECTIONNO").setAsInteger(item.section);
    proc.param("SUBSECTIONNO").setAsInteger(item.subsection);
    proc.param("SECTIONQTY").setAsInteger(item.sectionQty);
    proc.param("SUBSECTIONQTY").setAsInteger(item.subsectionQty);
    proc.param("MATTYPE").setAsInteger(item.matType);
    proc.param("LABTYPE").setAsInteger(item.labType);
    proc.param("TOTALTRADE").setAsMoney(v.trade);
    proc.param("TOTALCOST").setAsMoney(v.cost);
    proc.param("TOTALFITTIME").setAsMoney(v.fit);
    proc.param("TOTALCOMTIME").setAsMoney(v.com);
    proc.param("TOTALMAINTTIME").setAsMoney(v.maint);
    proc.execute();
}

void Estimate::addPrelim(int sectionNo, const QString& code, Money percentage, Money cost)
{
    execute(m_connection,
            "INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, PERCENTAGE, COST, LABMATCOMMAINTALL) "
            "VALUES (:ESTIMATE, :SECTIONNO, 'Dispersed', :PERCENTAGE, :COST, :CODE)",
            {{"ESTIMATE", m_number},
             {"SECTIONNO", sectionNo},
             {"PERCENTAGE", money(percentage)},
             {"COST", money(cost)},
             {"CODE", code}});
}

void Estimate::addPsum(int sectionNo, Money cost)
{
    execute(m_connection,
            "INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) "
            "VALUES (:ESTIMATE, :SECTIONNO, 'Fixed sum', :COST)",
            {{"ESTIMATE", m_number}, {"SECTIONNO", sectionNo}, {"COST", money(cost)}});
}

void Estimate::call(const QString& procedure)
{
    StoredProc proc(m_connection, procedure);
    proc.param("ESTIMATE").setAsString(m_number);
    proc.execute();
}

Snapshot Estimate::snapshot() const
{
    struct Source {
        QString table;
        QString sql;
        QStringList key;
    };
    const QList<Source> sources = {
        {"SECTIONMARKUP", "SELECT * FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE", {"SECTIONNO"}},
        {"SUBSECTION", "SELECT * FROM SUBSECTION WHERE ESTIMATE = :ESTIMATE", {"SECTIONNO", "SUBSECTIONNO"}},
        {"PRELIM", "SELECT ID, COST FROM PRELIM WHERE ESTIMATE = :ESTIMATE", {"ID"}},
        {"ITEM",
         "SELECT SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, TOTALCOST, TOTALFITTIME, "
         "TOTALCOMTIME, TOTALMAINTTIME, TOTALEXTENDEDQTY FROM ITEM WHERE ESTIMATE = :ESTIMATE",
         {"SECTIONNO", "SUBSECTIONNO", "INDEXID"}},
    };
    Snapshot result;
    for (const Source& source : sources) {
        Query q(m_connection, source.sql);
        q.param("ESTIMATE").setAsString(m_number);
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList key;
            for (const QString& k : source.key)
                key << q.field(k).asString();
            const QString prefix = source.table + ' ' + key.join('/') + ' ';
            for (const QString& name : q.fieldNames())
                result.insert(prefix + name, exactText(q.field(name).value()));
        }
    }
    return result;
}

QMap<QString, Money> Estimate::row(int sectionNo) const
{
    Query q(m_connection, "SELECT * FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO = :SECTIONNO");
    q.param("ESTIMATE").setAsString(m_number);
    q.param("SECTIONNO").setAsInteger(sectionNo);
    q.open();
    QMap<QString, Money> values;
    if (q.eof())
        return values;
    for (const QString& name : q.fieldNames()) {
        const QVariant v = q.field(name).value();
        if (v.metaType() == QMetaType::fromType<Money>())
            values.insert(name, v.value<Money>());
        else if (v.metaType() == QMetaType::fromType<qlonglong>() || v.metaType() == QMetaType::fromType<int>())
            values.insert(name, Money::fromInt(v.toLongLong()));
    }
    return values;
}

QList<int> Estimate::sectionNumbers() const
{
    Query q(m_connection,
            "SELECT SECTIONNO FROM SECTIONMARKUP WHERE ESTIMATE = :ESTIMATE AND SECTIONNO <> 0 ORDER BY SECTIONNO");
    q.param("ESTIMATE").setAsString(m_number);
    q.open();
    QList<int> numbers;
    for (; !q.eof(); q.next())
        numbers << int(q.field("SECTIONNO").asInteger());
    return numbers;
}

namespace {
Money sumOf(Connection& connection, const QString& sql, const QString& estimate)
{
    Query q(connection, sql);
    q.param("ESTIMATE").setAsString(estimate);
    q.open();
    return q.field(q.fieldNames().first()).isNull() ? Money() : q.field(q.fieldNames().first()).asMoney();
}
}

Money Estimate::prelimTotal() const
{
    return sumOf(m_connection, "SELECT SUM(COST) FROM PRELIM WHERE ESTIMATE = :ESTIMATE", m_number);
}

Money Estimate::psumTotal() const
{
    return sumOf(m_connection, "SELECT SUM(COST) FROM PSUM WHERE ESTIMATE = :ESTIMATE", m_number);
}

qint64 attachmentOf(Connection& connection)
{
    Query q(connection, "SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
    q.open();
    const qint64 id = q.field("ID").asInteger();
    q.close();
    connection.commit();
    return id;
}

qint64 itemUpdatesOf(Connection& connection)
{
    connection.commit();
    Query q(connection, "SELECT COALESCE(SUM(R.MON$RECORD_UPDATES), 0) AS N FROM MON$ATTACHMENTS A "
                        "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID = A.MON$STAT_ID "
                        "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                        "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = 'ITEM'");
    q.open();
    const qint64 updates = q.field("N").asInteger();
    q.close();
    connection.commit();
    return updates;
}

void waitUntilBusy(Connection& watcher, qint64 attachment)
{
    for (int tries = 0; tries < 500; ++tries) {
        Query q(watcher, "SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = :A AND MON$STATE = 1");
        q.param("A").setAsInteger(attachment);
        q.open();
        const bool busy = q.field("N").asInteger() > 0;
        q.close();
        watcher.rollback();
        if (busy)
            break;
        QThread::msleep(20);
    }
    QThread::msleep(300);
}

}
