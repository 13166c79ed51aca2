// The Dispersed/Gen Costs tab of the estimate window.
#include "editor/TfrmEstimate.h"

TfrmEstimate::Tab TfrmEstimate::createPrelimsPSumsTab()
{
    Tab tab;
    tab.page = placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsPrelimsPSums"));
    tab.caption = QStringLiteral("&Dispersed/Gen Costs");
    tab.enter = &TfrmEstimate::PrelimsPSumsTabEnter;
    tab.leave = &TfrmEstimate::PrelimsPSumsTabLeave;
    return tab;
}

void TfrmEstimate::PrelimsPSumsTabEnter()
{
    setMenus(MarkupMenu);
}

bool TfrmEstimate::PrelimsPSumsTabLeave()
{
    LastTabName = QStringLiteral("Prelims");
    return true;
}
