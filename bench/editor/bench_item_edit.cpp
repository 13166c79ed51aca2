// Measures Edit Item's save and Edit Group's update through the dialogs' own handlers, on an
// estimate window (offscreen) over one estimate of 20 sections with a dispersed cost of the whole
// estimate: section 1 holds 1,000 items, section 2 10,000. Each big section has a bill group (20
// members in section 1, 200 in section 2, one of them a text line) and beside it an assembly group
// of the same name and size.
//  - Edit Item: 100 lines of each section saved with a changed quantity; a save never reloads or
//    scans the list, so its median does not grow with the section.
//  - Edit Group: the bill group's quantity changed (median of 3 updates); it grows with the members.
// Last, whether the running totals equal RECALC_ESTIMATE.
// Run: bench_item_edit [folder for the database]   (default: a temporary folder; BENCH_ITEM_EDIT.FDB)
#include "BenchEstimates.h"
#include "data/Query.h"
#include "data/SessionState.h"
#include "editor/EstimateWindowHost.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemEdit.h"
#include "editor/TfrmItemEditGroup.h"
#include "platform/FirebirdEnvironment.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Estimate = QStringLiteral("E1");
constexpr int Saves = 100;
constexpr int GroupRuns = 3;

struct BigSection {
    int sectionNo;
    int items;
    int groupMembers;
};
const BigSection Small{1, 1000, 20};
const BigSection Large{2, 10000, 200};

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The estimate window's main window, as far as the window asks for one.
class BenchHost : public EstimateWindowHost {
public:
    explicit BenchHost(const ConnectionParams& params)
    {
        m_session.databasePath = params.path;
        m_session.sessionUser = params.user;
        m_session.sessionPassword = params.password;
        m_session.setCurrentEstimateNo(Estimate);
    }
    SessionState& session() override { return m_session; }
    QWidget* mainWindow() override { return &m_main; }
    void setChildMenus(const QList<QMenu*>&) override {}
    QAction* actionNew() override { return &m_new; }
    QAction* actionOpen() override { return &m_open; }
    int childWindowCount() const override { return 1; }
    void showToolBar() override {}
    void estimateNumberChanged(QWidget*, const QString&) override {}

private:
    SessionState m_session;
    QWidget m_main;
    QAction m_new, m_open;
};

// The lines of one section, numbered from `firstIndex`; its first members form a bill group (one
// of them a text line), the next as many an assembly group of the same name.
void addSection(Connection& db, const BigSection& s, int firstIndex)
{
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
        "INSERT INTO ITEM (ESTIMATE, SECTIONNO, SUBSECTIONNO, INDEXID, SECTIONQTY, SUBSECTIONQTY, UN, ITEM_TYPE, "
        "QTY, ACTUALTRADE, ACTUALCOST, DISC, FIT, ORGFIT, COMTIME, MAINTTIME, MATTYPE, LABTYPE, BILLQTY, GROUPID) "
        "VALUES ('%2', %3, 0, %4 + :I, MOD(%3, 3) + 1, 1, 'SP_NON_DB', 'N', MOD(:I, 17) + 1, 12.3456 + MOD(:I, 9), "
        "10.1234 + MOD(:I, 7), 0, 0.75, 0.75, 0.1, 0.05, MOD(:I, 3) + 1, MOD(:I, 4) + 1, 1, 0); I = I + 1; END END")
                            .arg(s.items).arg(Estimate).arg(s.sectionNo).arg(firstIndex));
    const QString name = QStringLiteral("Group %1").arg(s.groupMembers);
    const auto range = [&](int from, int count) {
        return QStringLiteral("ESTIMATE = '%1' AND INDEXID BETWEEN %2 AND %3")
            .arg(Estimate).arg(firstIndex + from).arg(firstIndex + from + count - 1);
    };
    db.executeImmediate(QStringLiteral("UPDATE ITEM SET BILLNAME = '%1', BILLQTY = 2 WHERE %2")
                            .arg(name, range(0, s.groupMembers)));
    db.executeImmediate(QStringLiteral("UPDATE ITEM SET ITEM_TYPE = 'T', DESCRIPTION = 'Note' WHERE %1")
                            .arg(range(s.groupMembers / 2, 1)));
    db.executeImmediate(QStringLiteral("UPDATE ITEM SET BILLNAME = '%1', GROUPID = %2 WHERE %3")
                            .arg(name).arg(s.sectionNo).arg(range(s.groupMembers, s.groupMembers)));
    db.commit();
}

void showSection(TfrmEstimate& window, int sectionNo)
{
    TDataModuleEstimate& data = *window.EstimateData;
    data.qrySection.locate(QStringLiteral("SECTIONNO"), {sectionNo});
    data.OpenItems();
}

// Edit Item saving `Saves` lines spread over the section, each with a changed quantity: the median.
double medianSave(TfrmEstimate& window, const BigSection& s)
{
    showSection(window, s.sectionNo);
    Query& items = window.EstimateData->qryItem;
    TfrmItemEdit dialog(window, TfrmItemEdit::Opener::Estimate);
    std::vector<double> times;
    for (int k = 0; k < Saves; ++k) {
        items.setRecNo(s.groupMembers * 2 + k * (items.recordCount() - s.groupMembers * 2) / Saves);
        dialog.FormShow();
        dialog.edQty->setText(QString::number(k % 5 + 2));
        QElapsedTimer timer;
        timer.start();
        dialog.OKBtnClick();
        times.push_back(msSince(timer));
    }
    return median(times);
}

// Edit Group changing the bill group's quantity: the median of `GroupRuns` updates.
double medianGroupUpdate(TfrmEstimate& window, const BigSection& s)
{
    std::vector<double> times;
    for (int run = 0; run < GroupRuns; ++run) {
        showSection(window, s.sectionNo);   // the first line is a member of the bill group
        TfrmItemEditGroup dialog(window);
        dialog.FormShow();
        dialog.edBillQty->setText(QString::number(run % 2 + 3));
        QElapsedTimer timer;
        timer.start();
        dialog.OKBtnClick();
        times.push_back(msSince(timer));
    }
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupFirebirdEnvironment();
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString path = QDir(folder).filePath(QStringLiteral("BENCH_ITEM_EDIT.FDB"));
    try {
        const ConnectionParams target = createBenchDatabase(path);
        Connection db(target);
        db.connect();
        createEstimate(db, Estimate);
        addSection(db, Small, 1);
        addSection(db, Large, Small.items + 1);
        db.executeImmediate(QStringLiteral("EXECUTE PROCEDURE RECALC_ESTIMATE('%1')").arg(Estimate));
        db.commit();

        auto* window = new TfrmEstimate(std::make_unique<BenchHost>(target));
        if (!window->connected())
            throw std::runtime_error("the estimate window could not connect");
        medianSave(*window, Small);   // warms the cache
        const double saveSmall = medianSave(*window, Small);
        const double saveLarge = medianSave(*window, Large);
        const double groupSmall = medianGroupUpdate(*window, Small);
        const double groupLarge = medianGroupUpdate(*window, Large);
        delete window;
        const bool agree = runningTotalsAgree(db, Estimate);

        std::printf("Edit benchmark: embedded Firebird, forced writes on, %d sections, dispersed cost of the whole "
                    "estimate\n", Sections);
        std::printf("Edit Item save (changed quantity, median of %d): 1,000 items %.2f ms, 10,000 items %.2f ms\n",
                    Saves, saveSmall, saveLarge);
        std::printf("ratio Edit Item save 10,000 / 1,000: %.2f (goal <= 1.5)\n", saveLarge / saveSmall);
        std::printf("Edit Group update (group quantity, median of %d): %d members %.1f ms, %d members %.1f ms\n",
                    GroupRuns, Small.groupMembers, groupSmall, Large.groupMembers, groupLarge);
        std::printf("ratio Edit Group update %d / %d members: %.2f (goal <= 11)\n", Large.groupMembers,
                    Small.groupMembers, groupLarge / groupSmall);
        std::printf("running totals equal RECALC_ESTIMATE: %s\n", agree ? "yes" : "NO");
        return agree ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_item_edit: %s\n", e.what());
        return 1;
    }
}
