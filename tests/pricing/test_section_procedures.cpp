// The section procedures on a real database: after every command of a sequence the stored figures
// are what RECALC_ESTIMATE computes; a move takes all that belongs to a section along; a delete
// leaves nothing of the section behind; copy and paste keep quantities, order, times and groups;
// a refused call changes nothing; the estimator's role runs them all.
#include "PricingFixture.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/StoredProc.h"

#include <QtTest>
#include <memory>

using namespace Pricing;

namespace {

// The user ID whose clipboard every copy and paste in these tests works on; copySection empties
// its rows first, so each copy starts from an empty clipboard.
const QString User = QStringLiteral("PASTER");

// Builds a Money from a decimal literal through Money::parse, so test figures are written as the
// editor would type them, e.g. dec("3.125").
Money dec(const char* text) { return Money::parse(QString::fromLatin1(text)); }
// Wraps a Money in a QVariant so it can be passed as a procedure or query parameter.
QVariant money(const char* text) { return QVariant::fromValue(dec(text)); }

// Turns a field value into the text the tests compare against. Expected strings are therefore
// built with Money::parse(...).toString() or "<null>", never typed as raw digits.
QString text(const QVariant& v)
{
    // A NULL field becomes "<null>". byId in identityStaysWithTheSection relies on this to show
    // that a deleted section's identity finds nothing.
    if (!v.isValid())
        return QStringLiteral("<null>");
    // Money fields go through Money::toString, so a stored 0.42 matches dec("0.42").toString()
    // whatever scale the column keeps.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString();
    return v.toString();
}

// Runs one statement with named parameters and returns nothing. It is used for the direct table
// edits that no procedure offers, such as setting descriptions or deselecting clipboard rows.
void exec(Connection& db, const QString& sql, const QVariantMap& params = {})
{
    Query q(db, sql);
    // Every key of the map must be a parameter of the statement; the map's key order does not
    // matter because parameters are set by name.
    for (auto it = params.begin(); it != params.end(); ++it)
        q.param(it.key()).setValue(it.value());
    q.execute();
}

// Each row of a select as its values joined by "|".
QStringList rows(Connection& db, const QString& sql, const QVariantMap& params = {})
{
    Query q(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.param(it.key()).setValue(it.value());
    q.open();
    QStringList result;
    for (; !q.eof(); q.next()) {
        QStringList values;
        for (const QString& name : q.fieldNames())
            values << text(q.field(name).value());
        result << values.join('|');
    }
    return result;
}

// Runs a procedure with its inputs by name; its outputs stay readable on the result.
std::unique_ptr<StoredProc> run(Connection& db, const QString& name, const QVariantMap& inputs)
{
    // The StoredProc is returned rather than destroyed so callers such as paste and byId can still
    // read output fields like LINES or SECTIONNO after execute.
    auto proc = std::make_unique<StoredProc>(db, name);
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        proc->param(it.key()).setValue(it.value());
    // A refused call throws DbError from here. Nothing is returned, and the catch blocks in the
    // tests roll back or compare state.
    proc->execute();
    return proc;
}

// Every row an estimate has anywhere a section procedure could write.
QStringList fullState(Connection& db, const QString& estimate)
{
    // refusalsChangeNothing and pasteOrder compare the lists taken before and after a call; any
    // row added, removed or changed in one of these tables makes the lists differ.
    QStringList state;
    // The ORDER BY clauses make the comparison independent of the order rows are stored in.
    // ATTACHMENT is read by three columns only, so its other columns take no part in the
    // comparison.
    for (const char* sql : {"SELECT * FROM SECTIONMARKUP WHERE ESTIMATE = :E ORDER BY SECTIONNO",
                            "SELECT * FROM SUBSECTION WHERE ESTIMATE = :E ORDER BY SECTIONNO, SUBSECTIONNO",
                            "SELECT * FROM ITEM WHERE ESTIMATE = :E ORDER BY INDEXID, SECTIONNO",
                            "SELECT * FROM PRELIM WHERE ESTIMATE = :E ORDER BY ID",
                            "SELECT * FROM PSUM WHERE ESTIMATE = :E ORDER BY ID",
                            "SELECT ID, SECTIONNO, DESCRIPTION FROM ATTACHMENT WHERE ESTIMATE = :E ORDER BY ID",
                            "SELECT * FROM CLIPBOARD WHERE ESTIMATE = :E ORDER BY USERID, INDEXID"})
        state << rows(db, QString::fromLatin1(sql), {{"E", estimate}});
    return state;
}

// What the editor's estimate has: rates and mark-ups, an additional percentage, dispersed and
// fixed costs of the estimate and of sections.
Settings settings()
{
    // All rates and mark-ups are set to distinct non-round values, so a procedure that copies the
    // wrong setting into a new section shows up in newSectionTakesTheSettingsOfRowZero.
    Settings s;
    s.mcd = dec("3.125");
    s.comRate = dec("32.50");
    s.comMarkup = dec("11.25");
    s.maintRate = dec("26.75");
    s.maintMarkup = dec("4.5");
    // Fills ten entries per array, indexes 0 to 9, each with its own step so every type's mark-up
    // and rate differs from the others.
    for (int n = 0; n < 10; ++n) {
        s.matMarkup[n] = Money::fromRaw(150000 + 12345 * n);
        s.labRate[n] = Money::fromRaw(400000 + 55000 * n);
        s.labMarkup[n] = Money::fromRaw(250000 + 33333 * n);
    }
    return s;
}

// One priced or text line for Builder::line: quantities, costs and times are decimal text parsed
// with dec, and the defaulted members keep most test lines to their first five fields.
struct Line {
    int section;
    const char* description;
    const char* qty;
    const char* cost;
    // For example, with a section fitting adjustment of 10, an org of "0.5" gives a stored FIT of
    // 0.55; see Builder::adjusted.
    const char* org;      // unadjusted fitting time; the fitting time follows the section's adjustment
    // Zero means no group: pasteRenewsGroups shows that a pasted line with group 0 keeps 0 while
    // non-zero groups are renumbered.
    int group = 0;
    // nullptr stores NULL in BILLQTY. copyAndPasteQuantities shows a NULL or 0 group quantity
    // leaves the clipboard quantity equal to the line's quantity.
    const char* billQty = nullptr;
    // "CT100" is the one catalogue part inserted in initTestCase; the default names no catalogue
    // part, so a paste keeps the line's own unadjusted time.
    const char* un = "SP_NON_DB";
    int matType = 1;
    int labType = 1;
    int subsection = 0;
    // A text line is stored with UN 'TEXT' and a NULL ORGFIT. textLinesNeverTouchTheTotals shows
    // its quantity and cost never reach the section totals.
    bool text = false;
};

// Builds estimates through the same procedure and estimate calls the editor uses. It holds
// references to the Estimate and its connection, so the Estimate must outlive the Builder.
class Builder {
public:
    explicit Builder(Estimate& estimate) : m_estimate(estimate), m_db(estimate.connection()) {}

    // Must come before any section or line; it creates the estimate with settings(), and the tests
    // rely on that giving the estimate's row 0 (" ALL SECTIONS").
    void create() { m_estimate.create(settings()); }

    // A section as SPSECTION_INSERT makes it; returns its number.
    int section(int qty, const char* name, const char* fitAdj = "0", const char* comAdj = "0")
    {
        // SECTIONNAME, SECTIONQTY and the three adjustments are stored as given. MAINTADJ and
        // USESUBSECTIONS are always 0 here.
        run(m_db, "SPSECTION_INSERT",
            {{"ESTIMATE", m_estimate.number()}, {"SECTIONNAME", QString::fromLatin1(name)}, {"SECTIONQTY", qty},
             {"FITADJ", money(fitAdj)}, {"COMADJ", money(comAdj)}, {"MAINTADJ", money("0")},
             {"USESUBSECTIONS", 0}});
        // Relies on SPSECTION_INSERT numbering the new section after the highest existing one,
        // even when lower numbers are free. newSectionTakesTheSettingsOfRowZero asserts exactly
        // that.
        return m_estimate.sectionNumbers().last();
    }

    // A line added the way the editor adds it (running totals); returns its ID_NO.
    int line(const Line& l)
    {
        // Reads the section's stored quantity and adjustments, so each line is priced as the
        // editor prices it in that section. A quantity changed by a later edit is therefore not
        // reflected here.
        const QStringList sec = rows(m_db,
                                     "SELECT SECTIONQTY, FITADJ, COMADJ FROM SECTIONMARKUP "
                                     "WHERE ESTIMATE = :E AND SECTIONNO = :S",
                                     {{"E", m_estimate.number()}, {"S", l.section}})
                                    .value(0)
                                    .split('|');
        const Money fitAdj = Money::parse(sec.value(1));
        const Money comAdj = Money::parse(sec.value(2));
        Item item;
        item.section = l.section;
        item.subsection = l.subsection;
        item.sectionQty = sec.value(0).toInt();
        // Sub-section lines get quantity 3, matching the addSubsection(..., 1, 3) calls in
        // buildStandard and moveCarriesEverything. Any other sub-section quantity would make
        // RECALC_ESTIMATE's figures differ from the inserted ones.
        item.subsectionQty = l.subsection == 0 ? 1 : 3;
        item.text = l.text;
        item.qty = dec(l.qty);
        item.cost = dec(l.cost);
        // The trade price is always 1.25 times the cost, e.g. a cost of 10 gives a trade price of
        // 12.5.
        item.trade = item.cost * dec("1.25");
        // The stored fitting time is the unadjusted time scaled by the section's adjustment. In
        // pasteTimes, 0.35 in a +20 section becomes 0.42.
        item.fit = adjusted(dec(l.org), fitAdj);
        // Every line's unadjusted commissioning time is 0.1. With COMADJ -50 it is stored as 0.05,
        // which pasteTimes checks after a paste into such a section.
        item.com = adjusted(dec("0.1"), comAdj);
        item.maint = dec("0.05");
        item.matType = l.matType;
        item.labType = l.labType;
        // insertItem fills item.indexId; the UPDATE below locates the row by it, since the ID_NO
        // is not yet known here.
        m_estimate.insertItem(item);
        // What the editor stores beside the priced values; a text line's quantity too.
        exec(m_db,
             "UPDATE ITEM SET DESCRIPTION = :D, GROUPID = :G, BILLQTY = :B, UN = :UN, ORGFIT = :ORG, "
             "ORGCOMTIME = 0.1, QTY = :Q "
             "WHERE ESTIMATE = :E AND SECTIONNO = :S AND SUBSECTIONNO = :SS AND INDEXID = :I",
             {{"E", m_estimate.number()},
              {"S", l.section},
              {"SS", l.subsection},
              {"I", item.indexId},
              {"D", QString::fromLatin1(l.description)},
              {"G", l.group},
              {"B", l.billQty ? money(l.billQty) : QVariant()},
              {"UN", l.text ? QStringLiteral("TEXT") : QString::fromLatin1(l.un)},
              {"ORG", l.text ? QVariant() : money(l.org)},
              {"Q", money(l.qty)}});
        // Finds the line again by description. Descriptions must therefore be unique within the
        // estimate at this point, or the earliest by INDEXID is returned; a description with no
        // line gives 0.
        return idOf(l.description);
    }

    // Returns the ID_NO of the first line with this description in INDEXID order, or 0 if there is
    // none. After a paste, duplicates exist and the original line is still found first only if it
    // sorts first.
    int idOf(const char* description)
    {
        return rows(m_db, "SELECT ID_NO FROM ITEM WHERE ESTIMATE = :E AND DESCRIPTION = :D ORDER BY INDEXID",
                    {{"E", m_estimate.number()}, {"D", QString::fromLatin1(description)}})
            .value(0)
            .toInt();
    }

    // What the section's adjustment makes of an unadjusted time: one half-even rounding.
    static Money adjusted(Money org, Money adj)
    {
        // The product of the two raw values is taken in __int128 so it cannot overflow before the
        // division by the raw value of 100. An adjustment of -100 gives 0 whatever the time.
        return Money::fromRaw(Money::checked(
            Money::divideHalfEven(static_cast<__int128>(org.raw()) * (Money(100) + adj).raw(), Money(100).raw())));
    }

private:
    Estimate& m_estimate;
    Connection& m_db;
};

// The estimate most tests start from: three sections with quantities 1, 3 and 2, the second with a
// 10 % fitting-time adjustment and a sub-section of three; groups, text lines, a catalogue part,
// types out of range, a credit line; dispersed and fixed costs of the estimate and of sections.
void buildStandard(Estimate& estimate)
{
    // The resulting estimate has sections 1 to 3 plus row 0. Tests that insert afterwards get
    // section 4, as refusalsChangeNothing asserts.
    Builder b(estimate);
    b.create();
    b.section(1, "Ground floor");
    b.section(3, "Floors 1-3", "10");
    b.section(2, "Plant rooms", "0", "-50");
    // Gives section 2 a sub-section 1 with quantity 3; the lines below with subsection 1 belong to
    // it.
    estimate.addSubsection(2, 1, 3);
    b.line({1, "Cable tray", "12", "11.2425", "0.35", 0, nullptr, "CT100", 2, 3});
    b.line({1, "Socket", "6", "64.9633", "1.75", 5, "3", "SP_NON_DB", 3, 3});
    b.line({1, "Back box", "1", "2.0001", "0.25", 5, "3"});
    // A text line with a non-zero quantity and group 5, to show text lines carry grouping but
    // never totals.
    b.line({1, "Notes for the ground floor", "0", "0", "0", 5, "3", "", 1, 1, 0, true});
    b.line({2, "Luminaire", "4.5", "16.3333", "0.5", 7, "0", "SP_NON_DB", 2, 2});
    b.line({2, "Emergency pack", "7", "2.6775", "0.35", 0, nullptr, "SP_NON_DB", 1, 1, 1});
    b.line({2, "Sensor", "3", "9.5555", "0.3333", 0, nullptr, "SP_NON_DB", 4, 1, 1});
    b.line({2, "Notes for the floors", "0", "0", "0", 0, nullptr, "", 1, 1, 0, true});
    b.line({3, "Tray for plant", "10", "10", "0.5", 9, "10", "CT100"});
    // A negative quantity makes this a credit line; its material type 11 lies outside the ten
    // entries settings() fills.
    b.line({3, "Credit for spare", "-3", "9.5", "0.3333", 0, nullptr, "SP_NON_DB", 11, 2});
    // Section 0 holds the estimate-wide dispersed and fixed costs; the others are tied to sections
    // 1 and 3, and the provisional sums to 0 and 2.
    estimate.addPrelim(0, "A", Money(), dec("250"));
    estimate.addPrelim(0, "L", dec("5"), Money());
    estimate.addPrelim(1, "M", Money(), dec("80.5"));
    estimate.addPrelim(3, "A", dec("2.5"), Money());
    estimate.addPsum(0, dec("300"));
    estimate.addPsum(2, dec("75.125"));
    // Recalculated last, so the stored figures match RECALC_ESTIMATE before any test command runs;
    // expectRecalcFigures depends on that starting point.
    estimate.recalc();
}

}

// Each test builds its own estimate under a fresh number from the workbench, so committed
// estimates from earlier tests never clash with later ones.
class TestSectionProcedures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void inputsAsTheCallersPassThem_data();
    void inputsAsTheCallersPassThem();
    void sequencesKeepEveryFigure_data();
    void sequencesKeepEveryFigure();
    void newSectionTakesTheSettingsOfRowZero();
    void editCopiesTheQuantityToTheItems();
    void editFromAnOlderRead_data();
    void editFromAnOlderRead();
    void fittingTime_data();
    void fittingTime();
    void moveCarriesEverything_data();
    void moveCarriesEverything();
    void deleteLeavesNothingBehind();
    void sectionWritesLeaveClipboardsAlone_data();
    void sectionWritesLeaveClipboardsAlone();
    void identityStaysWithTheSection();
    void sectionWithoutANameIsRenamed_data();
    void sectionWithoutANameIsRenamed();
    void copyAndPasteQuantities_data();
    void copyAndPasteQuantities();
    void pasteOrder();
    void pasteFindsLinesWhereverTheyStand();
    void pasteTimes_data();
    void pasteTimes();
    void pasteRenewsGroups();
    void textLinesNeverTouchTheTotals();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void estimatorRunsThemAll();

private:
    // One command of a sequence, e.g. "move 3 1"; see sequencesKeepEveryFigure_data.
    void apply(Estimate& estimate, const QString& command);
    // Replaces the clipboard of User with the lines of one whole section.
    void copySection(Connection& db, const QString& estimate, int section);
    // Pastes User's clipboard into a section and returns the number of lines pasted. cursor 0
    // appends to the section; a non-zero cursor is the ID_NO of the line to paste before.
    int paste(Connection& db, const QString& estimate, int section, int cursor = 0, int original = 0);
    // Fails the current test if recalculating would change any stored figure; after is named in
    // the failure message.
    void expectRecalcFigures(Estimate& estimate, const QString& after);

    // Owns the database and the connection m_conn points into. m_conn is valid only while m_bench
    // lives.
    std::unique_ptr<Pricing::Workbench> m_bench;
    Connection* m_conn = nullptr;
};

void TestSectionProcedures::initTestCase()
{
    // Opened once for the whole run. Every test shares this connection and its transaction state.
    m_bench = Pricing::openWorkbench(QStringLiteral("S"));
    m_conn = &m_bench->connection();
    // The catalogue part used by lines with UN 'CT100'; FIT1 0.4 is the time pasteTimes expects a
    // paste to take from the catalogue.
    exec(*m_conn, "INSERT INTO PART (UN, DESCRIPTION, FIT1, COMTIME, MAINTTIME) VALUES ('CT100', 'Tray', 0.4, 0.2, 0)");
    // Committed so the part survives the rollback that cleanup does after every test.
    m_conn->commit();
}

void TestSectionProcedures::cleanup()
{
    // Discards whatever a test left uncommitted, including after a failure, so the next test
    // starts from committed data only.
    m_bench->rollbackPending();
}

void TestSectionProcedures::copySection(Connection& db, const QString& estimate, int section)
{
    // Emptying the clipboard first makes it hold only this section's lines, so paste counts and
    // clipboard comparisons see nothing from earlier copies.
    exec(db, "DELETE FROM CLIPBOARD WHERE USERID = :U", {{"U", User}});
    run(db, "CLIPBOARD_COPY_SECTION",
        {{"USERID", User}, {"ESTIMATE", estimate}, {"SECTIONNO", section}, {"SUBSECTIONNO", 0}});
}

int TestSectionProcedures::paste(Connection& db, const QString& estimate, int section, int cursor, int original)
{
    // SECTIONQTY and SUBSECTIONQTY are passed as 1 and every adjustment as 0. pasteTimes shows the
    // stored section quantity and adjustments are used regardless of these inputs.
    const auto proc = run(db, "CLIPBOARD_PASTE",
                          {{"USERID", User},
                           {"ESTIMATE", estimate},
                           {"SECTIONNO", section},
                           {"SUBSECTIONNO", 0},
                           {"SECTIONQTY", 1},
                           {"SUBSECTIONQTY", 1},
                           {"CURSORID", cursor},
                           {"FITADJ", money("0")},
                           {"COMADJ", money("0")},
                           {"MAINTADJ", money("0")},
                           {"USEORIGINALFIT", original}});
    // LINES is the count of lines actually added; 0 means nothing was pasted, e.g. when no
    // selected clipboard row still finds its line.
    return int(proc->field("LINES").asInteger());
}

void TestSectionProcedures::expectRecalcFigures(Estimate& estimate, const QString& after)
{
    // Takes the figures as stored before recalculating. If they already match, recalc leaves every
    // figure unchanged.
    const Snapshot stored = estimate.snapshot();
    estimate.recalc();
    // Lists each figure that differs between the recalculated and stored snapshots. An empty list
    // means the procedures kept every figure consistent.
    const QStringList diffs = differences(estimate.snapshot(), stored);
    QVERIFY2(diffs.isEmpty(), qPrintable(QStringLiteral("after \"%1\":\n").arg(after) + diffs.join('\n')));
}

void TestSectionProcedures::apply(Estimate& estimate, const QString& command)
{
    Connection& db = estimate.connection();
    // Commands are words separated by single spaces; n(i) reads word i as an integer, and reading
    // a word a command lacks fails at w.at.
    const QStringList w = command.split(' ');
    const QString& op = w.at(0);
    const auto n = [&](int i) { return w.at(i).toInt(); };
    const QString e = estimate.number();
    // The whole command text becomes the section's name, so a sequence leaves traceable names
    // behind. Word 2 is the fitting adjustment, e.g. "insert 2 -10" gives quantity 2 and -10.
    if (op == "insert")
        run(db, "SPSECTION_INSERT",
            {{"ESTIMATE", e}, {"SECTIONNAME", command}, {"SECTIONQTY", n(1)}, {"FITADJ", money(qPrintable(w.at(2)))},
             {"COMADJ", money("0")}, {"MAINTADJ", money("0")}, {"USESUBSECTIONS", 0}});
    else if (op == "edit")
        run(db, "SPSECTION_EDIT",
            {{"ESTIMATE", e}, {"SECTIONNO", n(1)}, {"NEWNAME", command}, {"NEWQTY", n(2)},
             {"ORGQTY", rows(db, "SELECT SECTIONQTY FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = :S",
                             {{"E", e}, {"S", n(1)}})
                            .value(0)
                            .toInt()},
             {"COMPLETED", 1}, {"USESUBSECTIONS", 0}});
    else if (op == "fitP" || op == "fitT")
        run(db, "SET_SECTION_FITTIME",
            {{"ESTIMATE", e}, {"SECTIONNO", n(1)}, {"SUBSECTIONNO", 0}, {"PERCENTAGE", money(qPrintable(w.at(2)))},
             {"NEW_TIME", money(qPrintable(w.at(2)))}, {"USE", op.right(1)}});
    else if (op == "move")
        run(db, "MOVE_SECTION", {{"ESTIMATE", e}, {"FROM_POS", n(1)}, {"TO_POS", n(2)}});
    else if (op == "delete")
        run(db, "SECTION_DELETE", {{"ESTIMATE", e}, {"SECTIONNO", n(1)}});
    else if (op == "copy")
        copySection(db, e, n(1));
    else if (op == "paste")
        QVERIFY(paste(db, e, n(1)) > 0);
    else if (op == "pasteOriginal")
        QVERIFY(paste(db, e, n(1), 0, 1) > 0);
    else if (op == "pasteAtFirstLineOf") {
        const int cursor = rows(db, "SELECT FIRST 1 ID_NO FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = :S ORDER BY INDEXID",
                                {{"E", e}, {"S", n(2)}})
                               .value(0)
                               .toInt();
        QVERIFY(paste(db, e, n(1), cursor) > 0);
    } else
        QFAIL(qPrintable("unknown command " + command));
}

void TestSectionProcedures::inputsAsTheCallersPassThem_data()
{
    // Each row names a procedure and its input parameters in declared order. Callers pass inputs
    // by name, so a renamed or missing input shows up here rather than as a failing call.
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("inputs");
    QTest::newRow("insert") << "SPSECTION_INSERT"
                            << "ESTIMATE SECTIONNAME SECTIONQTY FITADJ COMADJ MAINTADJ USESUBSECTIONS";
    // ORGNAME and ORGCOMPLETED come last; apply and several tests omit them, and the lists here
    // keep their position fixed.
    QTest::newRow("edit") << "SPSECTION_EDIT"
                          << "ESTIMATE SECTIONNO NEWNAME NEWQTY ORGQTY COMPLETED USESUBSECTIONS ORGNAME ORGCOMPLETED";
    QTest::newRow("fitting time") << "SET_SECTION_FITTIME" << "ESTIMATE SECTIONNO SUBSECTIONNO PERCENTAGE NEW_TIME USE";
    QTest::newRow("move") << "MOVE_SECTION" << "ESTIMATE FROM_POS TO_POS";
    QTest::newRow("delete") << "SECTION_DELETE" << "ESTIMATE SECTIONNO";
    QTest::newRow("copy") << "CLIPBOARD_COPY_SECTION" << "USERID ESTIMATE SECTIONNO SUBSECTIONNO";
    QTest::newRow("paste") << "CLIPBOARD_PASTE"
                           << "USERID ESTIMATE SECTIONNO SUBSECTIONNO SECTIONQTY SUBSECTIONQTY CURSORID FITADJ "
                              "COMADJ MAINTADJ USEORIGINALFIT";
}

void TestSectionProcedures::inputsAsTheCallersPassThem()
{
    QFETCH(QString, procedure);
    QFETCH(QString, inputs);
    // Only the procedure's declaration is read; it is never executed.
    StoredProc proc(*m_conn, procedure);
    QCOMPARE(proc.inputNames().join(' '), inputs);
}

void TestSectionProcedures::sequencesKeepEveryFigure_data()
{
    // Commands: insert QTY FITADJ; edit SECTION QTY; fitP SECTION PERCENT; fitT SECTION TIME;
    // move FROM TO; delete SECTION; copy SECTION; paste SECTION; pasteOriginal SECTION;
    // pasteAtFirstLineOf SECTION OTHER.
    QTest::addColumn<QString>("commands");
    // 32767 is the largest quantity accepted; refusalsChangeNothing shows 40000 is refused with a
    // message naming 32767.
    QTest::newRow("add and requantify") << "insert 2 5; edit 4 3; edit 2 1; edit 3 32767";
    // Covers both modes and the edges 0 and -100, where every fitting time of the section becomes
    // 0.
    QTest::newRow("time adjustments") << "fitP 1 12.5; fitT 2 20; fitP 3 -50; fitP 1 0; fitT 1 0; fitP 2 -100";
    QTest::newRow("moves") << "move 3 1; move 1 3; move 2 3; move 3 2";
    // After deleting 2, "insert 1 0" becomes section 4 (after the highest, 3), so "delete 4"
    // removes the inserted section.
    QTest::newRow("deletes") << "delete 2; insert 1 0; delete 1; delete 3; delete 4";
    // Pastes into another section, before a line of a third one, and with original times, then
    // copies and pastes a section onto itself.
    QTest::newRow("copy and paste") << "copy 2; paste 1; pasteAtFirstLineOf 3 1; pasteOriginal 2; copy 1; paste 1";
    QTest::newRow("all together") << "copy 1; move 1 3; paste 3; fitT 3 40; edit 3 7; delete 1; insert 2 -10; "
                                     "paste 4; move 4 2; fitP 2 7.5; edit 2 1";
}

// After every command the stored figures must equal RECALC_ESTIMATE's; the loop stops at the first
// failure, so the failure message names the command that broke them.
void TestSectionProcedures::sequencesKeepEveryFigure()
{
    QFETCH(QString, commands);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    for (const QString& command : commands.split(QStringLiteral("; "))) {
        apply(estimate, command);
        // apply's own QVERIFY or QFAIL only left apply; without this check the sequence would go
        // on from a broken state.
        if (QTest::currentTestFailed())
            return;
        expectRecalcFigures(estimate, command);
        if (QTest::currentTestFailed())
            return;
    }
    // Committed only when every command passed; a failed run is left uncommitted and rolled back
    // by cleanup.
    m_conn->commit();
}

void TestSectionProcedures::newSectionTakesTheSettingsOfRowZero()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    // Deleting section 2 leaves a gap, so the insert shows that numbering continues after the
    // highest section instead of filling the gap.
    run(*m_conn, "SECTION_DELETE", {{"ESTIMATE", estimate.number()}, {"SECTIONNO", 2}});
    Builder(estimate).section(4, "Roof", "-12.5", "3");
    QCOMPARE(estimate.sectionNumbers(), QList<int>({1, 3, 4}));   // after the highest, gaps kept
    const QMap<QString, Money> zero = estimate.row(0);
    const QMap<QString, Money> roof = estimate.row(4);
    // Rates and mark-ups of the new section come from row 0, not from the section it follows or
    // the values passed in.
    for (const char* setting : {"L3RATE", "L7MARKUP", "MATMARKUP10", "COMRATE", "TOTALMAINTMARKUP", "MCD"})
        QCOMPARE(roof.value(setting), zero.value(setting));
    QCOMPARE(roof.value("SECTIONQTY"), Money(4));
    QCOMPARE(roof.value("FITADJ"), dec("-12.5"));
    QCOMPARE(roof.value("COMADJ"), dec("3"));
    // A new section starts with no costs, no provisional sums, no sub-sections and not completed.
    for (const char* figure : {"TOTALCOST", "PSUMS", "SUBSECTIONCTR", "COMPLETED", "USESUBSECTIONS"})
        QCOMPARE(roof.value(figure), Money());
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNAME FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 4",
                  {{"E", estimate.number()}}),
             QStringList{"Roof"});
}

void TestSectionProcedures::editCopiesTheQuantityToTheItems()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    // The section's stored material cost before the edit, at the old quantity 3.
    const Money before = estimate.row(2).value("TOTALMATCOST");
    run(*m_conn, "SPSECTION_EDIT",
        {{"ESTIMATE", estimate.number()}, {"SECTIONNO", 2}, {"NEWNAME", "Floors 1-5"}, {"NEWQTY", 5},
         {"ORGQTY", 3}, {"COMPLETED", 1}, {"USESUBSECTIONS", 0}});
    // Every line of section 2 must carry the new quantity, or a later recalculation would extend
    // their costs by the old one.
    QCOMPARE(rows(*m_conn, "SELECT DISTINCT SECTIONQTY FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2",
                  {{"E", estimate.number()}}),
             QStringList{"5"});
    QCOMPARE(rows(*m_conn,
                  "SELECT SECTIONNAME, SECTIONQTY, COMPLETED FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 2",
                  {{"E", estimate.number()}}),
             QStringList{"Floors 1-5|5|1"});
    // The per-copy figures stay, the extended ones follow the quantity.
    QCOMPARE(estimate.row(2).value("TOTALMATCOST"), Money::fromRaw(before.raw() / 3 * 5));
    expectRecalcFigures(estimate, "edit");
}

// Two users edit section 2 ("Floors 1-3", quantity 3, not completed), each from what it read before
// the other's edit: the first one's edit is committed on an attachment of its own; the second one
// changes only what it changed, and is refused when the first one changed that since.
void TestSectionProcedures::editFromAnOlderRead_data()
{
    // The first edit runs on a colleague's connection and commits; the second runs on m_conn with
    // the same original values, so it sees the first edit only through the procedure's check.
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<int>("firstQty");
    QTest::addColumn<int>("firstCompleted");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<int>("secondQty");
    QTest::addColumn<int>("secondCompleted");
    QTest::addColumn<QString>("stored");   // name|quantity|completed afterwards; empty: the second refused
    const QString name = QStringLiteral("Floors 1-3");
    // The second call passes quantity 3, equal to what it read, so it changes only the name and
    // keeps the colleague's quantity 4.
    QTest::newRow("quantity, then a rename") << name << 4 << 0 << "Floors A-C" << 3 << 0 << "Floors A-C|4|0";
    QTest::newRow("rename, then a quantity") << "Upper floors" << 3 << 0 << name << 5 << 0 << "Upper floors|5|0";
    QTest::newRow("completed, then a quantity") << name << 3 << 1 << name << 2 << 0 << "Floors 1-3|2|1";
    // Both change the quantity away from the 3 they read, so the second edit is refused and the
    // stored row stays as the first one left it.
    QTest::newRow("both the quantity") << name << 4 << 0 << name << 5 << 0 << "";
    QTest::newRow("both the name") << "Upper floors" << 3 << 0 << "Floors A-C" << 3 << 0 << "";
    QTest::newRow("both completed") << name << 3 << 1 << name << 3 << 1 << "";
}

void TestSectionProcedures::editFromAnOlderRead()
{
    QFETCH(QString, firstName);
    QFETCH(int, firstQty);
    QFETCH(int, firstCompleted);
    QFETCH(QString, secondName);
    QFETCH(int, secondQty);
    QFETCH(int, secondCompleted);
    QFETCH(QString, stored);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    // Committed so the colleague's connection can see the estimate and edit it.
    m_conn->commit();
    const QString e = estimate.number();
    const auto edit = [&](Connection& db, const QString& newName, int newQty, int completed) {
        // What both read: the section before either edit.
        run(db, "SPSECTION_EDIT",
            {{"ESTIMATE", e}, {"SECTIONNO", 2}, {"NEWNAME", newName}, {"NEWQTY", newQty}, {"ORGQTY", 3},
             {"COMPLETED", completed}, {"USESUBSECTIONS", 0}, {"ORGNAME", "Floors 1-3"}, {"ORGCOMPLETED", 0}});
    };
    Connection colleague(m_bench->params());
    colleague.connect();
    edit(colleague, firstName, firstQty, firstCompleted);
    // Committed before the second edit so its changes are in the database when m_conn's call
    // checks the stored row against what it read.
    colleague.commit();
    const QString section = "SELECT SECTIONNAME, SECTIONQTY, COMPLETED FROM SECTIONMARKUP WHERE ESTIMATE = :E AND "
                            "SECTIONNO = 2";
    const QStringList afterFirst = rows(*m_conn, section, {{"E", e}});
    // Ends the transaction used for the read, so the second edit runs in a new transaction after
    // the colleague's commit.
    m_conn->commit();
    try {
        edit(*m_conn, secondName, secondQty, secondCompleted);
        QVERIFY2(!stored.isEmpty(), "the edit from an older read was not refused");
        QCOMPARE(rows(*m_conn, section, {{"E", e}}), QStringList{stored});
    } catch (const DbError& err) {
        QVERIFY2(stored.isEmpty(), qPrintable(err.message()));
        QVERIFY2(err.message().contains("Section 2 was changed by another user"), qPrintable(err.message()));
        // A refused call may have written part of its work before throwing; the rollback must
        // leave exactly what the first edit committed.
        m_conn->rollback();
        QCOMPARE(rows(*m_conn, section, {{"E", e}}), afterFirst);
    }
    // Checked whether or not the second edit was accepted; the final rollback then discards only
    // m_conn's changes.
    expectRecalcFigures(estimate, "two edits");
    m_conn->rollback();
}

void TestSectionProcedures::fittingTime_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expectedAdj");
    QTest::addColumn<QString>("expectedSocketFit");   // ORGFIT 1.75
    // Section 1 unadjusted, one copy: 12 x 0.35 + 6 x 1.75 + 1 x 0.25 = 14.95 hours.
    QTest::newRow("percentage") << "P" << "12.5" << "12.5" << "1.9688";   // 1.96875 rounds half to even
    // An adjustment of -100 makes every fitting time of the section 0.
    QTest::newRow("percentage to nothing") << "P" << "-100" << "-100" << "0";
    // 29.9 hours is twice the unadjusted 14.95, so the adjustment is +100 and the socket's 1.75
    // becomes 3.5.
    QTest::newRow("time") << "T" << "29.9" << "100" << "3.5";
    // The percentage is rounded to 33.7793 first, and the times follow from it: 1.75 × 133.7793 /
    // 100 = 2.34113... gives 2.3411.
    QTest::newRow("time, rounded percentage") << "T" << "20" << "33.7793" << "2.3411";   // 2000/14.95 = 133.77926..
    // A target time of 0 gives -100, the lowest adjustment allowed; a negative target is refused
    // in refusalsChangeNothing.
    QTest::newRow("time of nothing") << "T" << "0" << "-100" << "0";
}

void TestSectionProcedures::fittingTime()
{
    QFETCH(QString, use);
    QFETCH(QString, value);
    QFETCH(QString, expectedAdj);
    QFETCH(QString, expectedSocketFit);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    // The input that USE does not select gets an unrelated value (55 or 77); the expectations show
    // it is ignored.
    run(*m_conn, "SET_SECTION_FITTIME",
        {{"ESTIMATE", estimate.number()}, {"SECTIONNO", 1}, {"SUBSECTIONNO", 0},
         {"PERCENTAGE", use == "P" ? money(qPrintable(value)) : money("55")},
         {"NEW_TIME", use == "T" ? money(qPrintable(value)) : money("77")}, {"USE", use}});
    QCOMPARE(estimate.row(1).value("FITADJ"), Money::parse(expectedAdj));
    QCOMPARE(rows(*m_conn, "SELECT FIT FROM ITEM WHERE ESTIMATE = :E AND DESCRIPTION = 'Socket'",
                  {{"E", estimate.number()}})
                 .value(0),
             Money::parse(expectedSocketFit).toString());
    // Only in the exact doubling case is the section's total fitting time certain to equal the
    // target; after a rounded percentage the summed times may miss the target.
    if (use == "T" && value == "29.9")
        QCOMPARE(estimate.row(1).value("FITTIME"), dec("29.9"));
    // Other sections keep their times.
    QCOMPARE(rows(*m_conn, "SELECT FIT FROM ITEM WHERE ESTIMATE = :E AND DESCRIPTION = 'Luminaire'",
                  {{"E", estimate.number()}})
                 .value(0),
             dec("0.55").toString());
    expectRecalcFigures(estimate, "fitting time");
}

void TestSectionProcedures::moveCarriesEverything_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    // Moving 4 to 2 puts S4 at 2 and shifts S2 and S3 down by one; moving 1 to 3 shifts S2 and S3
    // up and puts S1 at 3.
    QTest::newRow("up, before the highlighted") << 4 << 2 << "S1 S4 S2 S3";
    QTest::newRow("down, after the highlighted") << 1 << 3 << "S2 S3 S1 S4";
    QTest::newRow("neighbours") << 2 << 1 << "S2 S1 S3 S4";
    QTest::newRow("first to last") << 1 << 4 << "S2 S3 S4 S1";
    QTest::newRow("onto itself") << 3 << 3 << "S1 S2 S3 S4";
}

void TestSectionProcedures::moveCarriesEverything()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    const QString e = estimate.number();
    Builder b(estimate);
    b.create();
    // Emptied once; each section is then copied without emptying, so the clipboard ends up holding
    // one line from each of the four sections.
    exec(*m_conn, "DELETE FROM CLIPBOARD WHERE USERID = :U", {{"U", User}});
    // Section s gets quantity s, a sub-section named Ss, a line named Ss with material and labour
    // type s, and a dispersed cost, a provisional sum and an attachment, all tagged Ss. The tags
    // show where each section's belongings end up.
    for (int s = 1; s <= 4; ++s) {
        const QString tag = QStringLiteral("S%1").arg(s);
        b.section(s, qPrintable(tag));
        estimate.addSubsection(s, 1, 3);
        exec(*m_conn, "UPDATE SUBSECTION SET NAME = :T WHERE ESTIMATE = :E AND SECTIONNO = :S",
             {{"E", e}, {"S", s}, {"T", tag}});
        b.line({s, qPrintable(tag), "2", "10", "0.5", 0, nullptr, "SP_NON_DB", s, s, 1});
        exec(*m_conn, "INSERT INTO PRELIM (ESTIMATE, SECTIONNO, DESCRIPTION, COST, LABMATCOMMAINTALL) VALUES (:E, :S, :T, 10, 'L')",
             {{"E", e}, {"S", s}, {"T", tag}});
        exec(*m_conn, "INSERT INTO PSUM (ESTIMATE, SECTIONNO, DESCRIPTION, COST) VALUES (:E, :S, :T, 5)",
             {{"E", e}, {"S", s}, {"T", tag}});
        exec(*m_conn, "INSERT INTO ATTACHMENT (ESTIMATE, SECTIONNO, DESCRIPTION) VALUES (:E, :S, :T)",
             {{"E", e}, {"S", s}, {"T", tag}});
        // Called directly, not through copySection, so earlier sections' clipboard rows are kept.
        run(*m_conn, "CLIPBOARD_COPY_SECTION", {{"USERID", User}, {"ESTIMATE", e}, {"SECTIONNO", s}, {"SUBSECTIONNO", 0}});
    }
    estimate.addPrelim(0, "A", Money(), dec("100"));
    estimate.recalc();
    const QString clipboard = "SELECT * FROM CLIPBOARD WHERE USERID = :U ORDER BY INDEXID";
    const QStringList copied = rows(*m_conn, clipboard, {{"U", User}});

    run(*m_conn, "MOVE_SECTION", {{"ESTIMATE", e}, {"FROM_POS", from}, {"TO_POS", to}});

    // Row s of every table must carry the tag that order lists at position s, e.g. "S1 S4 S2 S3"
    // expects section 2 to hold S4's belongings.
    QStringList expected;
    const QStringList tags = order.split(' ');
    for (int s = 1; s <= 4; ++s)
        expected << QStringLiteral("%1|%2").arg(s).arg(tags.at(s - 1));
    const QVariantMap p = {{"E", e}};
    // SECTIONNO > 0 leaves out row 0 and the estimate-wide dispersed cost added above.
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO, SECTIONNAME FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO > 0 ORDER BY 1", p), expected);
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO, DESCRIPTION FROM ITEM WHERE ESTIMATE = :E ORDER BY 1", p), expected);
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO, NAME FROM SUBSECTION WHERE ESTIMATE = :E ORDER BY 1", p), expected);
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO, DESCRIPTION FROM PRELIM WHERE ESTIMATE = :E AND SECTIONNO > 0 ORDER BY 1", p), expected);
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO, DESCRIPTION FROM PSUM WHERE ESTIMATE = :E ORDER BY 1", p), expected);
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO, DESCRIPTION FROM ATTACHMENT WHERE ESTIMATE = :E ORDER BY 1", p), expected);
    // The users' clipboards are left as they were, and still find every copied line by its identity
    // where it stands now, as the clipboard dialog and the paste find them.
    QCOMPARE(rows(*m_conn, clipboard, {{"U", User}}), copied);
    QCOMPARE(rows(*m_conn,
                  "SELECT I.SECTIONNO, I.DESCRIPTION FROM CLIPBOARD C JOIN ITEM I ON I.ID_NO = C.ID_NO AND "
                  "I.ESTIMATE = C.ESTIMATE WHERE C.USERID = :U ORDER BY 1",
                  {{"U", User}}),
             expected);
    // Items carry their own section's quantity; the figures are RECALC_ESTIMATE's.
    QCOMPARE(rows(*m_conn, "SELECT COUNT(*) FROM ITEM I JOIN SECTIONMARKUP S ON S.ESTIMATE = I.ESTIMATE "
                           "AND S.SECTIONNO = I.SECTIONNO AND S.SECTIONQTY = I.SECTIONQTY WHERE I.ESTIMATE = :E", p),
             QStringList{"4"});
    expectRecalcFigures(estimate, "move");
    // All four clipboard rows still find their lines after the move, so all four are pasted.
    QCOMPARE(paste(*m_conn, e, 1), 4);
    expectRecalcFigures(estimate, "paste after the move");
}

void TestSectionProcedures::deleteLeavesNothingBehind()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    const QString e = estimate.number();
    const QVariantMap p = {{"E", e}};
    // The only attachment of this estimate, tied to the section about to be deleted.
    exec(*m_conn, "INSERT INTO ATTACHMENT (ESTIMATE, SECTIONNO, DESCRIPTION) VALUES (:E, 2, 'Data sheet')", p);
    copySection(*m_conn, e, 2);
    estimate.addPrelim(2, "C", Money(), dec("40"));
    estimate.addPsum(3, dec("12"));
    // Stores the totals including the new dispersed cost and provisional sum before the delete.
    estimate.call("SET_TOTALS");
    const QString clipboard = "SELECT * FROM CLIPBOARD WHERE USERID = :U ORDER BY INDEXID";
    const QStringList copied = rows(*m_conn, clipboard, {{"U", User}});

    // Everything of section 2 must go: its row, its spread rows, items, sub-section, dispersed
    // costs, provisional sums, and its attachments' tie to it.
    run(*m_conn, "SECTION_DELETE", {{"ESTIMATE", e}, {"SECTIONNO", 2}});
    for (const char* sql : {"SELECT COUNT(*) FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM SECTIONSPREAD WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM SUBSECTION WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM PRELIM WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM PSUM WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM ATTACHMENT WHERE ESTIMATE = :E AND SECTIONNO = 2",
                            "SELECT COUNT(*) FROM CLIPBOARD C JOIN ITEM I ON I.ID_NO = C.ID_NO AND "
                            "I.ESTIMATE = C.ESTIMATE WHERE C.ESTIMATE = :E"})
        QVERIFY2(rows(*m_conn, QString::fromLatin1(sql), p) == QStringList{"0"}, sql);
    // A user's clipboard is left as it was; its lines are gone, so a paste adds nothing.
    QCOMPARE(rows(*m_conn, clipboard, {{"U", User}}), copied);
    // The clipboard rows remain but find no lines, so a paste counts 0.
    QCOMPARE(paste(*m_conn, e, 1), 0);
    // The data sheet stays with the estimate; the other sections keep their lines and costs.
    QCOMPARE(rows(*m_conn, "SELECT SECTIONNO FROM ATTACHMENT WHERE ESTIMATE = :E", p), QStringList{"0"});
    // Ten lines less section 2's four leaves six.
    QCOMPARE(rows(*m_conn, "SELECT COUNT(*) FROM ITEM WHERE ESTIMATE = :E", p), QStringList{"6"});
    // Row 0's totals must be recomputed without the deleted section's provisional sums and
    // dispersed costs.
    QCOMPARE(estimate.row(0).value("PSUMS"), estimate.psumTotal());
    QCOMPARE(estimate.row(0).value("PRELIM_TOTAL"), estimate.prelimTotal());
    expectRecalcFigures(estimate, "delete 2");

    // A section given the number of a deleted one starts with nothing of it.
    run(*m_conn, "SECTION_DELETE", {{"ESTIMATE", e}, {"SECTIONNO", 3}});
    const int again = Builder(estimate).section(1, "Again");
    // With sections 2 and 3 gone the highest is 1, so the new section takes number 2.
    QCOMPARE(again, 2);
    // Neither section 2's costs nor the dispersed cost and provisional sum added to section 3
    // above reappear in the section now numbered 2.
    for (const char* figure : {"TOTALCOST", "PRELIM_TOTAL", "PSUMS", "GROSSSELLTOTAL"})
        QCOMPARE(estimate.row(2).value(figure), Money());
    expectRecalcFigures(estimate, "delete 3, insert");
}

void TestSectionProcedures::sectionWritesLeaveClipboardsAlone_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("move") << "MOVE_SECTION(:E, 2, 1)";
    QTest::newRow("delete") << "SECTION_DELETE(:E, 2)";
}

// A section move or delete never waits for a user's clipboard: while another attachment holds the
// user's clipboard rows (emptied, not yet committed), the colleague's section write goes through at
// once (a wait would end in a lock conflict after a second), and leaves the rows as they were.
void TestSectionProcedures::sectionWritesLeaveClipboardsAlone()
{
    QFETCH(QString, call);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    const QString e = estimate.number();
    // Committed so the user's connection sees the clipboard rows and can lock them by deleting.
    copySection(*m_conn, e, 2);
    m_conn->commit();
    const QString clipboard = "SELECT * FROM CLIPBOARD WHERE USERID = :U ORDER BY INDEXID";
    const QStringList copied = rows(*m_conn, clipboard, {{"U", User}});

    Connection user(m_bench->params());
    user.connect();
    // The delete stays uncommitted, so this attachment keeps its locks on User's clipboard rows
    // while the colleague writes.
    exec(user, "DELETE FROM CLIPBOARD WHERE USERID = :U", {{"U", User}});
    Connection colleague(m_bench->params());
    colleague.connect();
    // A one-second lock timeout turns any wait on the user's rows into a DbError within a second
    // instead of blocking the test.
    colleague.setLockTimeoutSeconds(1);
    try {
        // call names :E, which is bound to the estimate number through exec's parameters.
        exec(colleague, "EXECUTE PROCEDURE " + call, {{"E", e}});
        colleague.commit();
    } catch (const DbError& error) {
        // Both other attachments are rolled back before failing, so no locks remain held for later
        // tests.
        colleague.rollback();
        user.rollback();
        QFAIL(qPrintable(error.message()));
    }
    // Rolling back the user's delete must bring back exactly the rows copied above, which the
    // colleague's write left untouched.
    user.rollback();
    m_conn->commit();
    QCOMPARE(rows(*m_conn, clipboard, {{"U", User}}), copied);
    expectRecalcFigures(estimate, call);
}

// Every section row has an identity of its own in its estimate, which a move and a copy of the
// estimate keep and which is never given again: SECTION_BY_ID finds a section by it wherever it stands,
// and finds none once it is deleted, even when another section has taken its number. It holds the
// estimate's lock, so no colleague renumbers the section before the caller's write commits.
void TestSectionProcedures::identityStaysWithTheSection()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    const QString e = estimate.number();
    const QVariantMap p = {{"E", e}};
    const QString byName = "SELECT SECTIONNAME, SECTIONID FROM SECTIONMARKUP WHERE ESTIMATE = :E ORDER BY SECTIONNAME";
    // Sorted by name, so the list compares equal after moves that change section numbers; it holds
    // four rows, row 0 and the three sections.
    const QStringList identities = rows(*m_conn, byName, p);
    QCOMPARE(identities.size(), 4);
    // Four identities, all distinct and none NULL.
    QCOMPARE(rows(*m_conn, "SELECT COUNT(DISTINCT SECTIONID), COUNT(SECTIONID) FROM SECTIONMARKUP WHERE ESTIMATE = :E", p),
             QStringList{"4|4"});
    const auto identityOf = [&](const char* name) {
        return rows(*m_conn, "SELECT SECTIONID FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNAME = :N",
                    {{"E", e}, {"N", QString::fromLatin1(name)}})
            .value(0)
            .toInt();
    };
    // Reads SECTION_BY_ID's outputs as number|quantity|fitting|commissioning|maintenance
    // adjustment; every value is "<null>" when no section has the identity.
    const auto byId = [&](Connection& db, int id) {
        const auto found = run(db, "SECTION_BY_ID", {{"ESTIMATE", e}, {"SECTIONID", id}});
        QStringList values;
        for (const char* name : {"SECTIONNO", "SECTIONQTY", "FITADJ", "COMADJ", "MAINTADJ"})
            values << text(found->field(QString::fromLatin1(name)).value());
        return values.join('|');
    };
    const int floors = identityOf("Floors 1-3");

    // Moving 3 to 1 puts Floors 1-3, formerly section 2, at number 3 with its quantity 3 and +10
    // adjustment.
    run(*m_conn, "MOVE_SECTION", {{"ESTIMATE", e}, {"FROM_POS", 3}, {"TO_POS", 1}});
    QCOMPARE(rows(*m_conn, byName, p), identities);
    QCOMPARE(byId(*m_conn, floors), QString("3|3|10.0000|0.0000|0.0000"));
    // Row 0 has an identity too and is found as number 0 with quantity 1.
    QCOMPARE(byId(*m_conn, identityOf(" ALL SECTIONS")), QString("0|1|0.0000|0.0000|0.0000"));
    m_conn->commit();

    // Found under the lock: a colleague's move waits for the caller's transaction.
    Connection colleague(m_bench->params());
    colleague.connect();
    colleague.setLockTimeoutSeconds(1);
    // Run in a new transaction after the commit; the lock SECTION_BY_ID takes here lasts until
    // m_conn commits.
    QCOMPARE(byId(*m_conn, floors), QString("3|3|10.0000|0.0000|0.0000"));
    // The colleague's move would renumber the section just found, so it waits on m_conn's lock and
    // fails after the one-second timeout.
    QVERIFY_THROWS_EXCEPTION(DbError, run(colleague, "MOVE_SECTION", {{"ESTIMATE", e}, {"FROM_POS", 3}, {"TO_POS", 1}}));
    colleague.rollback();
    m_conn->commit();

    // A copy of the estimate keeps every section's identity.
    const QString copy = m_bench->nextNumber();
    // The copy's sections, by name, carry the same identities as the original's.
    run(*m_conn, "COPY_ESTIMATE", {{"OLD_ESTIMATE", e}, {"NEW_ESTIMATE", copy}});
    QCOMPARE(rows(*m_conn, byName, {{"E", copy}}), identities);

    // The last section deleted and a new one given its number: the new one has an identity of its own.
    run(*m_conn, "SECTION_DELETE", {{"ESTIMATE", e}, {"SECTIONNO", 3}});
    // After deleting section 3 the highest remaining is 2, so Roof takes number 3, the number the
    // deleted Floors 1-3 held.
    QCOMPARE(Builder(estimate).section(1, "Roof"), 3);
    // The deleted section's identity now finds nothing, although its old number is in use again.
    QCOMPARE(byId(*m_conn, floors), QString("<null>|<null>|<null>|<null>|<null>"));
    QVERIFY(!identities.contains("Roof|" + QString::number(identityOf("Roof"))));
    QVERIFY(identityOf("Roof") != floors);
    QCOMPARE(byId(*m_conn, identityOf("Roof")), QString("3|1|0.0000|0.0000|0.0000"));
    expectRecalcFigures(estimate, "moves, copy, delete and insert");
}

void TestSectionProcedures::sectionWithoutANameIsRenamed_data()
{
    QTest::addColumn<QString>("stored");      // the section's name before the edit: "<null>" or empty
    QTest::addColumn<QString>("colleague");   // what another user renamed it to since it was read; empty: nobody
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("qty");
    QTest::addColumn<QString>("after");       // name|quantity afterwards; empty: refused
    QTest::newRow("renamed") << "<null>" << "" << "Basement" << 1 << "Basement|1";
    // An empty typed name leaves the name as it was, NULL here, and only the quantity changes.
    QTest::newRow("only the quantity changed") << "<null>" << "" << "" << 2 << "<null>|2";
    QTest::newRow("an empty name renamed") << "" << "" << "Basement" << 1 << "Basement|1";
    // The stored name Cellar differs from the empty name read, and the typed one would replace it,
    // so the edit is refused.
    QTest::newRow("named by another user since") << "<null>" << "Cellar" << "Basement" << 1 << "";
    // Nothing typed, so the colleague's name is not overwritten and the quantity change is
    // accepted.
    QTest::newRow("named by another user, quantity changed") << "<null>" << "Cellar" << "" << 2 << "Cellar|2";
}

// The dialog shows a section without a name (NULL) as an empty name and passes that as read.
void TestSectionProcedures::sectionWithoutANameIsRenamed()
{
    QFETCH(QString, stored);
    QFETCH(QString, colleague);
    QFETCH(QString, typed);
    QFETCH(int, qty);
    QFETCH(QString, after);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    const QString e = estimate.number();
    // Writes the name as an SQL literal or NULL; the names used are fixed test strings without
    // quotes.
    const auto setName = [&](const QString& name) {
        exec(*m_conn,
             "UPDATE SECTIONMARKUP SET SECTIONNAME = " + QString(name == "<null>" ? "NULL" : "'" + name + "'") +
                 " WHERE ESTIMATE = :E AND SECTIONNO = 1",
             {{"E", e}});
    };
    setName(stored);
    // The colleague's rename is applied before the read below, standing in for one committed since
    // the dialog read an empty name.
    if (!colleague.isEmpty())
        setName(colleague);
    const QString section = "SELECT SECTIONNAME, SECTIONQTY FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 1";
    const QStringList before = rows(*m_conn, section, {{"E", e}});
    m_conn->commit();
    try {
        // ORGNAME is always the empty string, as the dialog passes a NULL name. The procedure must
        // treat a stored NULL and an empty name as what was read.
        run(*m_conn, "SPSECTION_EDIT",
            {{"ESTIMATE", e}, {"SECTIONNO", 1}, {"NEWNAME", typed}, {"NEWQTY", qty}, {"ORGQTY", 1}, {"COMPLETED", 0},
             {"USESUBSECTIONS", 0}, {"ORGNAME", QString("")}, {"ORGCOMPLETED", 0}});
        QVERIFY2(!after.isEmpty(), "a name another user gave since it was read was written over");
        QCOMPARE(rows(*m_conn, section, {{"E", e}}), QStringList{after});
    } catch (const DbError& err) {
        QVERIFY2(after.isEmpty(), qPrintable(err.message()));
        QVERIFY2(err.message().contains("Section 1 was changed by another user"), qPrintable(err.message()));
        m_conn->rollback();
        QCOMPARE(rows(*m_conn, section, {{"E", e}}), before);
    }
    expectRecalcFigures(estimate, "the edit");
    m_conn->rollback();
}

void TestSectionProcedures::copyAndPasteQuantities_data()
{
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("billQty");         // empty: none
    QTest::addColumn<QString>("typed");           // empty: the clipboard row as the copy left it
    QTest::addColumn<QString>("clipboardQty");
    QTest::addColumn<QString>("pastedQty");
    // The clipboard keeps the quantity per group unit, 1 / 3 = 0.3333 to four decimals, and the
    // paste multiplies back by the group quantity and shows 1.
    QTest::newRow("one of a group of three") << "1" << "3" << "" << "0.3333" << "1";
    QTest::newRow("six of a group of three") << "6" << "3" << "" << "2" << "6";
    QTest::newRow("no group quantity") << "5" << "" << "" << "5" << "5";
    QTest::newRow("group quantity 0") << "5" << "0" << "" << "5" << "5";
    // A quantity typed in the clipboard counts per group unit: 2 × 3 = 6 is pasted.
    QTest::newRow("typed per unit of the group") << "1" << "3" << "2" << "0.3333" << "6";
    QTest::newRow("typed, no group quantity") << "4" << "0" << "7" << "4" << "7";
    // 1 / 2.5 = 0.4 on the clipboard; the typed 0.0001 × 2.5 = 0.00025 rounds half to even to
    // 0.0002.
    QTest::newRow("typed, half to even") << "1" << "2.5" << "0.0001" << "0.4" << "0.0002";
}

void TestSectionProcedures::copyAndPasteQuantities()
{
    QFETCH(QString, qty);
    QFETCH(QString, billQty);
    QFETCH(QString, typed);
    QFETCH(QString, clipboardQty);
    QFETCH(QString, pastedQty);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    const QString e = estimate.number();
    Builder b(estimate);
    b.create();
    b.section(1, "From");
    b.section(2, "To");
    const QByteArray q = qty.toLatin1();
    const QByteArray bq = billQty.toLatin1();
    b.line({1, "Copied", q.constData(), "3.3333", "0.25", 0, billQty.isEmpty() ? nullptr : bq.constData()});
    copySection(*m_conn, e, 1);
    // A copied row starts selected ('Y') with group 0, and keeps the line's group quantity or
    // NULL.
    QCOMPARE(rows(*m_conn, "SELECT QTY, BILLQTY, SELECTED, GROUPID FROM CLIPBOARD WHERE USERID = :U", {{"U", User}}),
             QStringList{QStringLiteral("%1|%2|Y|0")
                             .arg(Money::parse(clipboardQty).toString(),
                                  billQty.isEmpty() ? QStringLiteral("<null>") : Money::parse(billQty).toString())});
    // Changes the clipboard quantity the way the clipboard dialog stores a typed one.
    if (!typed.isEmpty())
        exec(*m_conn, "UPDATE CLIPBOARD SET QTY = :Q WHERE USERID = :U",
             {{"U", User}, {"Q", QVariant::fromValue(Money::parse(typed))}});

    QCOMPARE(paste(*m_conn, e, 2), 1);
    QCOMPARE(rows(*m_conn, "SELECT QTY FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2", {{"E", e}}),
             QStringList{Money::parse(pastedQty).toString()});
    expectRecalcFigures(estimate, "paste");
}

void TestSectionProcedures::pasteOrder()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    const QString e = estimate.number();
    Builder b(estimate);
    b.create();
    // Three sections of quantity 1, all named "Section"; lines are told apart by their one-letter
    // descriptions.
    for (int s = 1; s <= 3; ++s)
        b.section(1, "Section");
    for (const char* d : {"A", "B", "C", "D"})
        b.line({1, d, "1", "1", "0.1"});
    for (const char* d : {"P", "Q", "R", "S"})
        b.line({2, d, "2", "2", "0.2"});
    b.line({3, "Z", "3", "3", "0.3"});
    copySection(*m_conn, e, 2);
    // Not selected in the clipboard dialog, and a line deleted since the copy: neither is pasted.
    exec(*m_conn, "UPDATE CLIPBOARD SET SELECTED = 'N' WHERE USERID = :U AND ID_NO = :ID", {{"U", User}, {"ID", b.idOf("R")}});
    exec(*m_conn, "DELETE FROM ITEM WHERE ID_NO = :ID", {{"ID", b.idOf("S")}});
    estimate.recalc();
    const auto order = [&] {
        return rows(*m_conn, "SELECT SECTIONNO, DESCRIPTION FROM ITEM WHERE ESTIMATE = :E ORDER BY INDEXID", {{"E", e}})
            .join(' ');
    };

    // Pasted before C, so the pasted lines come between B and C in section 1.
    QCOMPARE(paste(*m_conn, e, 1, b.idOf("C")), 2);
    QCOMPARE(order(), QStringLiteral("1|A 1|B 1|P 1|Q 1|C 1|D 2|P 2|Q 2|R 3|Z"));
    expectRecalcFigures(estimate, "paste at the cursor");
    // Cursor 0 appends after section 3's last line, Z.
    QCOMPARE(paste(*m_conn, e, 3), 2);
    QCOMPARE(order(), QStringLiteral("1|A 1|B 1|P 1|Q 1|C 1|D 2|P 2|Q 2|R 3|Z 3|P 3|Q"));
    expectRecalcFigures(estimate, "paste appended");
    // The editor's next line goes after all of them.
    Item next;
    next.section = 2;
    next.qty = Money(1);
    estimate.insertItem(next);
    QCOMPARE(rows(*m_conn, "SELECT MAX(INDEXID) FROM ITEM WHERE ESTIMATE = :E", {{"E", e}}),
             QStringList{QString::number(next.indexId)});

    // An empty clipboard adds nothing and says so by its count.
    exec(*m_conn, "UPDATE CLIPBOARD SET SELECTED = 'N' WHERE USERID = :U", {{"U", User}});
    const QStringList before = fullState(*m_conn, e);
    QCOMPARE(paste(*m_conn, e, 1), 0);
    QCOMPARE(fullState(*m_conn, e), before);
}

// A clipboard row names its line by its identity: the section and sub-section numbers it holds are
// where the line stood when it was copied, and a paste finds the line wherever it stands now, also
// from a row that names a section number the line never had (as a copy committed just after a
// colleague's move could leave it).
void TestSectionProcedures::pasteFindsLinesWhereverTheyStand()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    const QString e = estimate.number();
    copySection(*m_conn, e, 2);
    // The copied lines now stand in section 3; the clipboard rows still name section 2.
    run(*m_conn, "MOVE_SECTION", {{"ESTIMATE", e}, {"FROM_POS", 2}, {"TO_POS", 3}});
    // Points Sensor's clipboard row at section 1, where the line never stood, to show the paste
    // goes by ID_NO alone.
    exec(*m_conn, "UPDATE CLIPBOARD SET SECTION_NO = 1 WHERE USERID = :U AND ID_NO = :ID",
         {{"U", User}, {"ID", Builder(estimate).idOf("Sensor")}});
    const auto descriptions = [&](int section) {
        return rows(*m_conn, "SELECT DESCRIPTION FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = :S ORDER BY INDEXID",
                    {{"E", e}, {"S", section}})
            .join(", ");
    };
    QCOMPARE(descriptions(3), "Luminaire, Emergency pack, Sensor, Notes for the floors");

    // In the clipboard's order: by sub-section, then as copied.
    QCOMPARE(paste(*m_conn, e, 1), 4);
    QCOMPARE(descriptions(1), QStringLiteral("Cable tray, Socket, Back box, Notes for the ground floor, Luminaire, "
                                             "Notes for the floors, Emergency pack, Sensor"));
    expectRecalcFigures(estimate, "paste after a move");
}

void TestSectionProcedures::pasteTimes_data()
{
    QTest::addColumn<QString>("un");
    QTest::addColumn<int>("useOriginal");
    QTest::addColumn<QString>("orgFit");
    QTest::addColumn<QString>("fit");
    // Copied from a section with 20 % on the fitting time: ORGFIT 0.35, FIT 0.42, ORGCOMTIME 0.1;
    // pasted into one with +10 % fitting and -50 % commissioning; the catalogue's FIT1 is 0.4.
    QTest::newRow("catalogue's time") << "CT100" << 0 << "0.4" << "0.44";
    // With USEORIGINALFIT 1 the copied 0.35 is kept and scaled by the target: 0.35 × 1.1 = 0.385.
    QTest::newRow("original time") << "CT100" << 1 << "0.35" << "0.385";
    // A line not in the catalogue keeps its own 0.35 even without USEORIGINALFIT.
    QTest::newRow("not in the catalogue") << "SP_NON_DB" << 0 << "0.35" << "0.385";
}

void TestSectionProcedures::pasteTimes()
{
    QFETCH(QString, un);
    QFETCH(int, useOriginal);
    QFETCH(QString, orgFit);
    QFETCH(QString, fit);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    const QString e = estimate.number();
    Builder b(estimate);
    b.create();
    b.section(1, "From", "20");
    b.section(2, "To", "10", "-50");
    const QByteArray u = un.toLatin1();
    b.line({1, "Tray", "3", "4", "0.35", 0, nullptr, u.constData()});
    // The source line's FIT shows the source section's +20 % was applied: 0.35 × 1.2 = 0.42.
    QCOMPARE(rows(*m_conn, "SELECT FIT FROM ITEM WHERE ESTIMATE = :E", {{"E", e}}), QStringList{dec("0.42").toString()});
    copySection(*m_conn, e, 1);
    QCOMPARE(paste(*m_conn, e, 2, 0, useOriginal), 1);
    QCOMPARE(rows(*m_conn, "SELECT ORGFIT, FIT, ORGCOMTIME, COMTIME, SECTIONQTY FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2",
                  {{"E", e}}),
             // The section's stored quantity 2, not the 1 that the caller passed.
             QStringList{QStringLiteral("%1|%2|%3|%4|2")
                             .arg(Money::parse(orgFit).toString(), Money::parse(fit).toString(),
                                  dec("0.1").toString(), dec("0.05").toString())});
    expectRecalcFigures(estimate, "paste");
}

void TestSectionProcedures::pasteRenewsGroups()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    const QString e = estimate.number();
    Builder b(estimate);
    b.create();
    b.section(1, "From");
    // Both sections have quantity 1; section 2 already holds group 9, the highest group in use
    // before the paste.
    b.section(1, "To");
    b.line({1, "a", "1", "1", "0.1", 5});
    b.line({1, "b", "1", "1", "0.1", 5});
    b.line({1, "c", "1", "1", "0.1", 7});
    b.line({1, "d", "1", "1", "0.1", 0});
    b.line({1, "text of group 5", "0", "0", "0", 5, nullptr, "", 1, 1, 0, true});
    b.line({2, "elsewhere", "1", "1", "0.1", 9});
    copySection(*m_conn, e, 1);
    const auto groups = [&] {
        return rows(*m_conn, "SELECT GROUPID FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2 ORDER BY INDEXID", {{"E", e}})
            .join(' ');
    };
    QCOMPARE(paste(*m_conn, e, 2), 5);
    // After the existing line (9), groups 5 and 7 become 10 and 11 in order of first appearance, 0
    // stays 0, and the text line of group 5 joins 10.
    QCOMPARE(groups(), QStringLiteral("9 10 10 11 0 10"));
    QCOMPARE(paste(*m_conn, e, 2), 5);
    // A second paste of the same clipboard again takes the next free numbers, 12 and 13.
    QCOMPARE(groups(), QStringLiteral("9 10 10 11 0 10 12 12 13 0 12"));
    StoredProc next(*m_conn, "GET_NEXT_ITEM_GROUPID");
    next.param("ESTIMATE").setAsString(e);
    next.execute();
    // The next free group follows the highest in use, 13.
    QCOMPARE(next.field("NEW_GROUPID").asInteger(), 14);
}

void TestSectionProcedures::textLinesNeverTouchTheTotals()
{
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    const QString e = estimate.number();
    const int notes = Builder(estimate).section(1, "Notes only");
    // A text line given quantity 2, cost 5 and time 1 to show none of them reaches any total.
    Builder(estimate).line({notes, "Just a note", "2", "5", "1", 0, nullptr, "", 1, 1, 0, true});
    const auto sections = [&] { return rows(*m_conn, "SELECT * FROM SECTIONMARKUP WHERE ESTIMATE = :E ORDER BY SECTIONNO", {{"E", e}}); };
    const QStringList before = sections();
    copySection(*m_conn, e, notes);
    // Pasting the text line into section 2 must leave every SECTIONMARKUP row, section totals and
    // row 0 alike, unchanged.
    QCOMPARE(paste(*m_conn, e, 2), 1);
    QCOMPARE(sections(), before);
    QCOMPARE(rows(*m_conn, "SELECT ITEM_TYPE, DESCRIPTION, TOTALCOST FROM ITEM WHERE ESTIMATE = :E AND SECTIONNO = 2 "
                           "ORDER BY INDEXID DESC ROWS 1",
                  {{"E", e}}),
             QStringList{"T|Just a note|" + Money().toString()});
}

void TestSectionProcedures::refusalsChangeNothing_data()
{
    QTest::addColumn<QString>("procedure");
    // The markers stand for estimate numbers only known at run time, and are replaced in
    // refusalsChangeNothing.
    QTest::addColumn<QVariantMap>("inputs");   // "$E": the estimate, "$B": one that lost its row 0
    QTest::addColumn<QString>("message");
    const QVariantMap edit = {{"ESTIMATE", "$E"}, {"SECTIONNO", 1}, {"NEWNAME", "X"}, {"NEWQTY", 2}, {"ORGQTY", 1},
                              {"COMPLETED", 0}, {"USESUBSECTIONS", 0}};
    const QVariantMap insert = {{"ESTIMATE", "$E"}, {"SECTIONNAME", "X"}, {"SECTIONQTY", 1}, {"FITADJ", money("0")},
                                {"COMADJ", money("0")}, {"MAINTADJ", money("0")}, {"USESUBSECTIONS", 0}};
    const QVariantMap fit = {{"ESTIMATE", "$E"}, {"SECTIONNO", 1}, {"SUBSECTIONNO", 0}, {"PERCENTAGE", money("5")},
                             {"NEW_TIME", money("5")}, {"USE", "P"}};
    const QVariantMap paste = {{"USERID", User}, {"ESTIMATE", "$E"}, {"SECTIONNO", 1}, {"SUBSECTIONNO", 0},
                               {"SECTIONQTY", 1}, {"SUBSECTIONQTY", 1}, {"CURSORID", 0}, {"FITADJ", money("0")},
                               {"COMADJ", money("0")}, {"MAINTADJ", money("0")}, {"USEORIGINALFIT", 0}};
    // Copies a base input map with some inputs replaced, so each row differs from a valid call in
    // one respect only.
    const auto with = [](QVariantMap m, const QVariantMap& changes) {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            m[it.key()] = it.value();
        return m;
    };
    QTest::newRow("insert, no row 0") << "SPSECTION_INSERT" << with(insert, {{"ESTIMATE", "$B"}}) << "ALL SECTIONS";
    QTest::newRow("insert, no estimate") << "SPSECTION_INSERT" << with(insert, {{"ESTIMATE", "NOSUCH"}}) << "does not exist";
    QTest::newRow("insert, quantity 0") << "SPSECTION_INSERT" << with(insert, {{"SECTIONQTY", 0}}) << "at least 1";
    QTest::newRow("insert, quantity too large") << "SPSECTION_INSERT" << with(insert, {{"SECTIONQTY", 40000}}) << "32767";
    // An adjustment may go down to -100 but not below; -101 is refused.
    QTest::newRow("insert, adjustment below -100 %") << "SPSECTION_INSERT" << with(insert, {{"COMADJ", money("-101")}})
                                                     << "below -100";
    QTest::newRow("edit, no row 0") << "SPSECTION_EDIT" << with(edit, {{"ESTIMATE", "$B"}}) << "ALL SECTIONS";
    QTest::newRow("edit section 0") << "SPSECTION_EDIT" << with(edit, {{"SECTIONNO", 0}}) << "No section";
    QTest::newRow("edit a missing section") << "SPSECTION_EDIT" << with(edit, {{"SECTIONNO", 99}}) << "Section 99";
    QTest::newRow("edit to quantity 0") << "SPSECTION_EDIT" << with(edit, {{"NEWQTY", 0}}) << "at least 1";
    // The stored quantity is 1, and the caller says it read 7, so the stored row is taken as
    // changed since the read.
    QTest::newRow("edit of a quantity changed since it was read")
        << "SPSECTION_EDIT" << with(edit, {{"ORGQTY", 7}}) << "changed by another user";
    QTest::newRow("time of section 0") << "SET_SECTION_FITTIME" << with(fit, {{"SECTIONNO", 0}}) << "No section";
    QTest::newRow("time of a missing section") << "SET_SECTION_FITTIME" << with(fit, {{"SECTIONNO", 7}}) << "Section 7";
    // Section 4 holds only a text line, so it has no unadjusted time to scale to a target.
    QTest::newRow("time T, no unadjusted time") << "SET_SECTION_FITTIME"
                                               << with(fit, {{"SECTIONNO", 4}, {"USE", "T"}}) << "no unadjusted";
    // Just below -100 by the smallest step, to show -100 itself is the limit.
    QTest::newRow("percentage below -100 %") << "SET_SECTION_FITTIME" << with(fit, {{"PERCENTAGE", money("-100.0001")}})
                                             << "below -100";
    // A negative target time would need an adjustment below -100.
    QTest::newRow("time T below nothing") << "SET_SECTION_FITTIME"
                                          << with(fit, {{"USE", "T"}, {"NEW_TIME", money("-1")}}) << "below -100";
    QTest::newRow("neither P nor T") << "SET_SECTION_FITTIME" << with(fit, {{"USE", "X"}}) << "\"P\"";
    QTest::newRow("a sub-section's time") << "SET_SECTION_FITTIME" << with(fit, {{"SUBSECTIONNO", 1}}) << "sub-section 1";
    QTest::newRow("move from a missing section") << "MOVE_SECTION"
                                                 << QVariantMap{{"ESTIMATE", "$E"}, {"FROM_POS", 9}, {"TO_POS", 1}}
                                                 << "Section 9";
    QTest::newRow("move to section 0") << "MOVE_SECTION"
                                       << QVariantMap{{"ESTIMATE", "$E"}, {"FROM_POS", 2}, {"TO_POS", 0}} << "No section";
    QTest::newRow("delete section 0") << "SECTION_DELETE" << QVariantMap{{"ESTIMATE", "$E"}, {"SECTIONNO", 0}}
                                      << "No section";
    QTest::newRow("delete, no row 0") << "SECTION_DELETE" << QVariantMap{{"ESTIMATE", "$B"}, {"SECTIONNO", 1}}
                                      << "ALL SECTIONS";
    QTest::newRow("copy a missing section") << "CLIPBOARD_COPY_SECTION"
                                            << QVariantMap{{"USERID", User}, {"ESTIMATE", "$E"}, {"SECTIONNO", 8},
                                                           {"SUBSECTIONNO", 0}}
                                            << "Section 8";
    QTest::newRow("paste into section 0") << "CLIPBOARD_PASTE" << with(paste, {{"SECTIONNO", 0}}) << "No section";
    QTest::newRow("paste into a missing section") << "CLIPBOARD_PASTE" << with(paste, {{"SECTIONNO", 5}}) << "Section 5";
    QTest::newRow("paste, no row 0") << "CLIPBOARD_PASTE" << with(paste, {{"ESTIMATE", "$B"}}) << "ALL SECTIONS";
    // No line has this ID_NO, so the cursor cannot be found.
    QTest::newRow("paste before a line that is gone") << "CLIPBOARD_PASTE" << with(paste, {{"CURSORID", 987654}})
                                                      << "no longer";
}

void TestSectionProcedures::refusalsChangeNothing()
{
    QFETCH(QString, procedure);
    QFETCH(QVariantMap, inputs);
    QFETCH(QString, message);
    Estimate estimate(*m_conn, m_bench->nextNumber());
    buildStandard(estimate);
    // A section holding only a text line; the "time T, no unadjusted time" row refers to it as
    // section 4.
    const int textOnly = Builder(estimate).section(1, "Text only");
    QCOMPARE(textOnly, 4);
    Builder(estimate).line({textOnly, "A heading", "1", "0", "0", 0, nullptr, "", 1, 1, 0, true});
    // The clipboard holds a copy, so the paste rows have selected lines and can only fail on their
    // checks.
    copySection(*m_conn, estimate.number(), 1);
    Estimate broken(*m_conn, m_bench->nextNumber());
    Builder(broken).create();
    Builder(broken).section(1, "Orphan");
    // This estimate keeps a section but loses its row 0; calls on it must be refused naming ALL
    // SECTIONS.
    exec(*m_conn, "DELETE FROM SECTIONMARKUP WHERE ESTIMATE = :E AND SECTIONNO = 0", {{"E", broken.number()}});
    // Committed so the state compared below is what the database holds, whatever the refused call
    // leaves in its transaction.
    m_conn->commit();

    // Replaces the markers by the real estimate numbers; other values are passed as given.
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        if (it.value() == QVariant("$E"))
            it.value() = estimate.number();
        else if (it.value() == QVariant("$B"))
            it.value() = broken.number();
    }
    // Taken for both estimates, so a refused call that touched the other estimate is also caught.
    const QStringList before = fullState(*m_conn, estimate.number()) + fullState(*m_conn, broken.number());
    try {
        run(*m_conn, procedure, inputs);
        // Reached only if the call went through; QFAIL ends the test, and cleanup rolls the change
        // back.
        QFAIL("the call was not refused");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // A refusal must leave every table of both estimates exactly as before, even though the failed
    // call was not rolled back here.
    QCOMPARE(fullState(*m_conn, estimate.number()) + fullState(*m_conn, broken.number()), before);
}

void TestSectionProcedures::estimatorRunsThemAll()
{
    const QString user = QStringLiteral("SECTIONS_EST");
    // A connection under the estimator's role for this user; every command of the sequence must be
    // allowed to it.
    Connection conn(m_bench->estimator(user));
    conn.connect();
    // Built and changed on the estimator's connection, so every procedure call and table write
    // below runs under that role.
    Estimate estimate(conn, m_bench->nextNumber());
    buildStandard(estimate);
    // One of each section command; after "insert 2 5" the new section is 4, which the edit, the
    // paste and the move then use.
    for (const char* command : {"insert 2 5", "edit 4 3", "fitP 1 12.5", "fitT 2 20", "copy 1", "paste 4",
                                "pasteAtFirstLineOf 2 3", "move 4 1", "delete 2"}) {
        apply(estimate, QString::fromLatin1(command));
        if (QTest::currentTestFailed())
            return;
    }
    // Only shows the estimator may call SECTION_BY_ID; its outputs are not checked.
    run(conn, "SECTION_BY_ID", {{"ESTIMATE", estimate.number()}, {"SECTIONID", 1}});
    conn.commit();
    // Checked after the commit, so the figures compared are the ones the estimator's committed
    // commands left.
    expectRecalcFigures(estimate, "the estimator's commands");
    conn.commit();
}

QTEST_GUILESS_MAIN(TestSectionProcedures)
#include "test_section_procedures.moc"
