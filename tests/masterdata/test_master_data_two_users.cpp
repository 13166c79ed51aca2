// Two users on one master-data row, each on an attachment of its own, embedded and over a Firebird
// server: a save writes only the columns its user changed, so a colleague's change to another
// column stays, and the list shows it as soon as the save is done; a colleague's change to a column
// the save writes refuses the save with a message naming the row, and the list is read again and
// shows the colleague's value.
#include "FirebirdServer.h"
#include "MasterDataFixture.h"

#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "masterdata/TDataModuleAssembly.h"
#include "masterdata/TDataModuleMan.h"
#include "masterdata/TDataModuleSupplier.h"
#include "shared/TDataModuleAltPart.h"
#include "shared/TDataModuleCustomer.h"
#include "shared/TDataModuleData.h"
#include "shared/TDataModuleSite.h"

#include <functional>
#include <memory>

using namespace MasterDataFixture;

namespace {

// One user's module, open on the row, and the save the page makes of a value typed into a column.
struct RowEditor {
    std::shared_ptr<QObject> module;
    Query* list = nullptr;
    std::function<void(const QString& column, const QString& typed)> save;
};

// Types into the list's current row and posts it, as a bound box and the navigator do.
void typeAndPost(Query& list, const QString& column, const QString& typed)
{
    list.edit();
    list.field(column).setEditText(typed);
    list.post();
}

template <typename Module>
RowEditor editorOn(std::shared_ptr<Module> module, Query& list)
{
    return {module, &list, [&list](const QString& c, const QString& v) { typeAndPost(list, c, v); }};
}

struct RowKind {
    const char* name;
    std::function<RowEditor(const ConnectionParams&)> open;
    const char* row;        // the table and condition of the row, for reading it back
    const char* mine;       // the column the user changes, typed as "7"
    const char* other;      // a column only the colleague changes (none: the kind has one column)
    QString refusal;        // how the refusal begins
};

// The refusal of a row so named that another user changed meanwhile.
QString changedMeanwhile(const char* row)
{
    return QString::fromLatin1(row) + QStringLiteral(" has been changed or deleted by another user");
}

RowEditor manufacturer(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleMan>(params);
    m->OpenManufacturerList();
    m->qryManWide.locate(QStringLiteral("CODE"), {100});
    return editorOn(m, m->qryManWide);
}

RowEditor range(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleMan>(params);
    m->OpenManufacturerList();
    m->qryManWide.locate(QStringLiteral("CODE"), {100});
    m->OpenRangeList();
    m->qryManSub.locate(QStringLiteral("SUBCODE"), {1});
    return editorOn(m, m->qryManSub);
}

RowEditor wholesaler(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleSupplier>(params);
    m->qrySupplier.open();
    m->qrySupplier.locate(QStringLiteral("ID"), {2});
    return editorOn(m, m->qrySupplier);
}

template <typename Book>
RowEditor addressBook(const ConnectionParams& params)
{
    auto m = std::make_shared<Book>(params);
    m->list.open();
    m->list.locate(QStringLiteral("ID"), {1});
    return editorOn(m, m->list);
}

// A list of the lookup module (the defaults, job states, data sheets), on its row with ID 1 when
// its rows have IDs.
template <Query TDataModuleData::*List>
RowEditor lookupList(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleData>(params);
    Query& list = (*m).*List;
    list.open();
    if (const Field* id = list.findField(QStringLiteral("ID")); id && id->bound())
        list.locate(QStringLiteral("ID"), {1});
    return editorOn(m, list);
}

// The Parts page posts the part and then saves it; the module tells a refusal itself.
RowEditor part(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleData>(params);
    m->SearchParts(QStringLiteral("AB100"), {}, 0, {}, {}, {});
    return {m, &m->qryPart, [m](const QString& c, const QString& v) {
                typeAndPost(m->qryPart, c, v);
                m->SavePartEdit();
                if (!Dialogs::shownTexts().isEmpty())
                    throw AppError(Dialogs::shownTexts().last());
            }};
}

// The quotation texts are posted, then saved as the page's navigator saves them.
RowEditor quotationTexts(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleData>(params);
    m->qryQuote.open();
    return {m, &m->qryQuote, [m](const QString& c, const QString& v) {
                typeAndPost(m->qryQuote, c, v);
                saveRetrying(m->qryQuote);
            }};
}

RowEditor assemblyName(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleAssembly>(params);
    m->SearchAssemblies({});
    m->qryAss.locate(QStringLiteral("ID"), {1});
    return {m, &m->qryAss, [m](const QString&, const QString& typed) { m->RenameAssembly(QStringLiteral("Kit ") + typed); }};
}

// The assembly-line dialog writes both boxes; the time is left as it was read.
RowEditor assemblyLine(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleAssembly>(params);
    m->SearchAssemblies({});
    m->qryAss.locate(QStringLiteral("ID"), {1});
    return {m, &m->qryAssDetail, [m](const QString&, const QString& typed) {
                m->UpdateAssDetail(1, QStringLiteral("P1"), Money::parse(typed),
                                   m->qryAssDetail.field(QStringLiteral("FIT")).asMoney());
            }};
}

RowEditor alternateGroup(const ConnectionParams& params)
{
    auto m = std::make_shared<TDataModuleAltPart>(params);
    m->qryAlt.open();
    m->qryAlt.locate(QStringLiteral("ID"), {1});
    return {m, &m->qryAlt, [m](const QString& c, const QString& v) {
                m->qryAlt.edit();
                m->qryAlt.field(c).setEditText(QStringLiteral("Group ") + v);
                commitLive(m->qryAlt);   // as the page saves a group's name
            }};
}

const std::vector<RowKind>& rowKinds()
{
    static const std::vector<RowKind> kinds{
        {"manufacturer", manufacturer, "MAN where CODE = 100", "DISC1", "EMAIL", changedMeanwhile("Manufacturer Acme")},
        {"range", range, "MANSUB where CODE = 100 and SUBCODE = 1", "DISC1", "DISC2", changedMeanwhile("Range Acme Lamps")},
        {"wholesaler", wholesaler, "SUPPLIER where ID = 2", "FAX", "EMAIL", changedMeanwhile("Wholesaler Northern")},
        {"customer", addressBook<TDataModuleCustomer>, "CUSTOMER where ID = 1", "FAX", "EMAIL",
         changedMeanwhile("Customer Bloggs")},
        {"site", addressBook<TDataModuleSite>, "SITE where ID = 1", "FAX", "EMAIL", changedMeanwhile("Site Depot")},
        {"defaults", lookupList<&TDataModuleData::qryDefaultView>, "DEFAULTS", "VATRATE", "MCD",
         changedMeanwhile("The defaults row")},
        {"job status", lookupList<&TDataModuleData::qryJob_Status>, "JOB_STATUS where ID = 1", "DESCRIPTION", nullptr,
         changedMeanwhile("Job status Active")},
        {"data sheet", lookupList<&TDataModuleData::qryDataSheet_Lookup>, "ATTACHMENT_LOOKUP where ID = 1", "FILENAME", "HYPERLINK",
         changedMeanwhile("Data sheet Sheet")},
        {"part", part, "PART where UN = 'P1'", "DESCRIPTION", "NET2",
         QStringLiteral("Part AB100 has been changed by another user, or by a global update")},
        {"quotation texts", quotationTexts, "QUOTE where ID = 1", "LETTER_TEXT", "TERMS",
         changedMeanwhile("The row of quotation texts")},
        {"assembly", assemblyName, "ASS where ID = 1", "NAME", nullptr, changedMeanwhile("Assembly Kit A")},
        {"assembly line", assemblyLine, "ASSDETAIL where ASSID = 1 and UN = 'P1'", "QTY", "COM",
         changedMeanwhile("The assembly line of Lamp")},
        {"alternate-part group", alternateGroup, "ALT where ID = 1", "DESCRIPTION", nullptr,
         changedMeanwhile("Alternate-part group Lamps")},
    };
    return kinds;
}

// The rows every test starts from, the same on both databases.
const QStringList Rows{
    "DELETE FROM ALTDETAIL", "DELETE FROM ALT", "DELETE FROM ASSDETAIL", "DELETE FROM ASS", "DELETE FROM PART",
    "DELETE FROM MANSUB", "DELETE FROM MAN", "DELETE FROM SUPPLIER WHERE ID = 2", "DELETE FROM CUSTOMER",
    "DELETE FROM SITE",
    "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, EMAIL, DISC1, DISC2) VALUES (100, 'Acme', 'Acme', 'old@', 0, 4)",
    "INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, DISC1, DISC2) VALUES (100, 1, 'Acme Lamps', 'Acme', 0, 4)",
    "INSERT INTO SUPPLIER (ID, NAME, SHORTDESC, EMAIL, FAX) VALUES (2, 'Northern', 'NTH', 'old@', '0')",
    "INSERT INTO CUSTOMER (ID, NAME, EMAIL, FAX) VALUES (1, 'Bloggs', 'old@', '0')",
    "INSERT INTO SITE (ID, NAME, EMAIL, FAX) VALUES (1, 'Depot', 'old@', '0')",
    "UPDATE DEFAULTS SET VATRATE = 20, MCD = 0",
    "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION) VALUES ('P1', 100, 'AB100', 'Lamp')",
    "INSERT INTO ASS (ID, NAME) VALUES (1, 'Kit A')",
    "INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM) VALUES (1, 'P1', 1, 0.5, 0)",
    "INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Lamps')",
    "UPDATE JOB_STATUS SET DESCRIPTION = 'Active' WHERE ID = 1",
    "DELETE FROM ATTACHMENT_LOOKUP",
    "INSERT INTO ATTACHMENT_LOOKUP (ID, DESCRIPTION, FILENAME, HYPERLINK) VALUES (1, 'Sheet', 'old.pdf', 'old@')",
    "UPDATE QUOTE SET LETTER_TEXT = 'old', TERMS = 'old' WHERE ID = 1",
};

} // namespace

class TestMasterDataTwoUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_embedded;
    std::unique_ptr<FirebirdServer> m_server;
    ConnectionParams m_serverParams;

    ConnectionParams params(bool server) const { return server ? m_serverParams : m_embedded->params(); }

    static QString colleagueValue(const char* column)
    {
        const QString c = QString::fromLatin1(column);
        if (c == QLatin1String("NAME"))
            return QStringLiteral("'Kit B'");
        if (c == QLatin1String("DESCRIPTION"))
            return QStringLiteral("'Group 9'");   // as the alternate-part group's and the job status's
        return c.startsWith(QLatin1String("DISC")) || c == QLatin1String("VATRATE") || c == QLatin1String("MCD")
                    || c == QLatin1String("QTY") || c == QLatin1String("COM") || c == QLatin1String("NET2")
                   ? QStringLiteral("9")
                   : QStringLiteral("'sales@'");
    }

private slots:
    void initTestCase()
    {
        RegisterFixture::initTests();
        m_embedded = std::make_unique<TestDatabase>();
        m_server = std::make_unique<FirebirdServer>();
        m_server->storeAdminCredentials();
        m_serverParams = m_server->params(m_server->createDatabase(), QStringLiteral("KELMDBA"), m_server->kelmdbaPassword());
    }

    void init() { Dialogs::clearScript(); }

    void saveKeepsOrRefuses_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sameColumn");
        QTest::addColumn<bool>("server");
        for (bool server : {false, true}) {
            for (int k = 0; k < int(rowKinds().size()); ++k) {
                const RowKind& kind = rowKinds().at(size_t(k));
                const char* where = server ? "server" : "embedded";
                if (kind.other)
                    QTest::addRow("%s, another column, %s", kind.name, where) << k << false << server;
                QTest::addRow("%s, the same column, %s", kind.name, where) << k << true << server;
            }
        }
    }

    void saveKeepsOrRefuses()
    {
        QFETCH(int, kind);
        QFETCH(bool, sameColumn);
        QFETCH(bool, server);
        const RowKind& k = rowKinds().at(size_t(kind));
        const ConnectionParams p = params(server);
        TestSql::runSql(p, Rows);
        const QString row = QString::fromLatin1(k.row);
        const QString mine = QString::fromLatin1(k.mine);
        const QString theirs = QString::fromLatin1(sameColumn ? k.mine : k.other);
        const QString read = QStringLiteral("select %1, %2 from %3").arg(mine, theirs, row);
        const QStringList before = TestSql::readRows(p, read);

        RowEditor editor = k.open(p);
        QVERIFY(editor.list->active() && !editor.list->isEmpty());
        // The colleague saves after this user read the row.
        const QString table = row.section(QStringLiteral(" where "), 0, 0);
        const QString where = row.mid(table.size());
        TestSql::runSql(p, {QStringLiteral("UPDATE %1 SET %2 = %3%4").arg(table, theirs, colleagueValue(sameColumn ? k.mine : k.other), where)});
        const QStringList colleagues = TestSql::readRows(p, read);
        QVERIFY(colleagues != before);

        QString refused;
        try {
            editor.save(mine, QStringLiteral("7"));
        } catch (const std::exception& e) {
            refused = QString::fromUtf8(e.what());
        }
        const QStringList after = TestSql::readRows(p, read);
        if (!sameColumn) {
            QVERIFY2(refused.isEmpty(), qPrintable(refused));
            // Their column as they saved it, this user's as typed.
            QCOMPARE(after.first().section(QLatin1Char('|'), 1), colleagues.first().section(QLatin1Char('|'), 1));
            QVERIFY2(after.first().section(QLatin1Char('|'), 0, 0) != before.first().section(QLatin1Char('|'), 0, 0),
                     qPrintable(after.first()));
            // The list shows the row as stored, the colleague's value with this user's.
            QVERIFY(!editor.list->editing());
            QVERIFY(!editor.list->updatesPending());
            QCOMPARE(editor.list->field(theirs).asString(),
                     TestSql::readColumn(p, QStringLiteral("select %1 from %2").arg(theirs, row)).first());
            QCOMPARE(editor.list->field(mine).asString(),
                     TestSql::readColumn(p, QStringLiteral("select %1 from %2").arg(mine, row)).first());
            return;
        }
        QVERIFY2(refused.startsWith(k.refusal), qPrintable(refused));
        QCOMPARE(after, colleagues);
        // Read again: the list shows what the colleague saved, with nothing of this user's pending.
        QVERIFY(!editor.list->editing());
        QVERIFY(!editor.list->updatesPending());
        const QString shown = editor.list->field(mine).asString();
        QCOMPARE(shown, TestSql::readColumn(p, QStringLiteral("select %1 from %2").arg(mine, row)).first());
    }
};

QTEST_MAIN(TestMasterDataTwoUsers)
#include "test_master_data_two_users.moc"
