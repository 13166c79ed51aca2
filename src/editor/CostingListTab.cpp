// The Costing List tab of the estimate window.
#include "editor/TfrmEstimate.h"

#include <QMenu>

TfrmEstimate::Tab TfrmEstimate::createTakeOffTab()
{
    TakeoffMenu = {fileMenu(false, false, &TfrmEstimate::Close2Click)};
    Tab tab;
    tab.page = placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsTakeOff"));
    tab.caption = QStringLiteral("Cos&ting List");
    tab.enter = &TfrmEstimate::TakeOffTabEnter;
    tab.leave = &TfrmEstimate::TakeOffTabLeave;
    return tab;
}

void TfrmEstimate::TakeOffTabEnter()
{
    setMenus(TakeoffMenu);
}

bool TfrmEstimate::TakeOffTabLeave()
{
    LastTabName = QStringLiteral("Takeoff");
    return true;
}
