// The Letter tab of the estimate window.
#include "editor/TfrmEstimate.h"

TfrmEstimate::Tab TfrmEstimate::createLetterTab()
{
    Tab tab;
    tab.page = placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsLetter"));
    tab.caption = QStringLiteral("&Letter");
    tab.enter = &TfrmEstimate::LetterTabEnter;
    tab.leave = &TfrmEstimate::LetterTabLeave;
    return tab;
}

void TfrmEstimate::LetterTabEnter()
{
    setMenus(MarkupMenu);
}

bool TfrmEstimate::LetterTabLeave()
{
    LastTabName = QStringLiteral("Letter");
    return true;
}
