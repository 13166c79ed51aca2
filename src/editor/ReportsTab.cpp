// The Reports tab of the estimate window.
#include "editor/TfrmEstimate.h"

TfrmEstimate::Tab TfrmEstimate::createReportsTab()
{
    Tab tab;
    tab.page = placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsReports"));
    tab.caption = QStringLiteral("&Reports");
    tab.enter = &TfrmEstimate::ReportsTabEnter;
    tab.leave = &TfrmEstimate::ReportsTabLeave;
    return tab;
}

void TfrmEstimate::ReportsTabEnter()
{
    setMenus(MarkupMenu);
}

bool TfrmEstimate::ReportsTabLeave()
{
    LastTabName = QStringLiteral("Reports");
    return true;
}

bool TfrmEstimate::SwitchReportEstimate()
{
    return true;
}
