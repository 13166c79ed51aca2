#include "masterdata/DatabasePage.h"

void DatabasePage::pageShow()
{
    if (firstFocus && firstFocus->isEnabled())
        firstFocus->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::TabFocusReason);
}
