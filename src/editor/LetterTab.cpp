// The Letter tab of the estimate window: a page the program supplies, entered and left here.
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "shared/EstimatePage.h"

TfrmEstimate::Tab TfrmEstimate::createLetterTab()
{
    Tab tab;
    LetterPage = m_host->createLetterPage(this);
    tab.page = LetterPage ? LetterPage->pageWidget() : placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsLetter"));
    tab.caption = QStringLiteral("&Letter");
    tab.enter = &TfrmEstimate::LetterTabEnter;
    tab.leave = &TfrmEstimate::LetterTabLeave;
    return tab;
}

void TfrmEstimate::LetterTabEnter()
{
    setMenus(MarkupMenu);
    if (!LetterPage || !connected())
        return;
    LetterPage->setEstimate(&EstimateData->dbEstimate, EstimateNo);
    LetterPage->enterPage();
}

bool TfrmEstimate::LetterTabLeave()
{
    // A letter that could not be saved keeps the user on the tab (and the window open).
    if (LetterPage && connected() && !LetterPage->leavePage())
        return false;
    LastTabName = QStringLiteral("Letter");
    return true;
}
