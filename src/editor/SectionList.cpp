#include "editor/SectionList.h"

#include "data/Query.h"

#include <QComboBox>

void fillSectionList(QComboBox* box, const Query& markup)
{
    box->clear();
    for (int row = 0; markup.active() && row < markup.recordCount(); ++row) {
        const RowScope scope(markup, row);
        box->addItem(markup.field(QStringLiteral("SECTIONNAME")).asString(),
                     markup.field(QStringLiteral("SECTIONNO")).asInteger());
    }
}
