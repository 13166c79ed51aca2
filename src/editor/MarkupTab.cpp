// The Markup tab of the estimate window. Its menu serves the Dispersed/Gen Costs, Letter and
// Reports tabs as well.
#include "editor/TfrmEstimate.h"

#include <QAction>
#include <QMenu>

TfrmEstimate::Tab TfrmEstimate::createMarkupTab()
{
    QMenu* edit = newMenu(QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("&Project Notes"), QStringLiteral("Ctrl+H"), &TfrmEstimate::HeaderForm1Click);
    MarkupMenu = {fileMenu(true, false, &TfrmEstimate::Close1Click), edit};
    Tab tab;
    tab.page = placeholderPage();
    tab.page->setObjectName(QStringLiteral("tsMarkup"));
    tab.caption = QStringLiteral("Mar&kup");
    tab.enter = &TfrmEstimate::MarkupTabEnter;
    tab.leave = &TfrmEstimate::MarkupTabLeave;
    return tab;
}

void TfrmEstimate::MarkupTabEnter()
{
    setMenus(MarkupMenu);
}

bool TfrmEstimate::MarkupTabLeave()
{
    LastTabName = QStringLiteral("Markup");
    return true;
}
