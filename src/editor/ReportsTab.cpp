// The Reports tab of the estimate window: a page the program supplies, entered and left here.
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/ErrorHandling.h"
#include "shared/EstimatePage.h"

TfrmEstimate::Tab TfrmEstimate::createReportsTab()
{
    Tab tab;
    ReportsPage = m_host->createReportsPage(this);
    tab.page = ReportsPage ? ReportsPage->pageWidget() : placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsReports"));
    tab.caption = QStringLiteral("&Reports");
    tab.enter = &TfrmEstimate::ReportsTabEnter;
    tab.leave = &TfrmEstimate::ReportsTabLeave;
    return tab;
}

void TfrmEstimate::ReportsTabEnter()
{
    setMenus(MarkupMenu);
    if (!ReportsPage || !connected())
        return;
    // The window's own figures are brought up to date as the reports will show them.
    if (!runGuarded([this] { EstimateData->ReCalcEstimateAndRefresh(); }))
        return;
    ReportsPage->setEstimate(&EstimateData->dbEstimate, EstimateNo);
    ReportsPage->enterPage();
}

bool TfrmEstimate::ReportsTabLeave()
{
    if (ReportsPage)
        ReportsPage->leavePage();
    LastTabName = QStringLiteral("Reports");
    return true;
}

bool TfrmEstimate::SwitchReportEstimate()
{
    return m_host->switchReportEstimate(EstimateNo);
}
