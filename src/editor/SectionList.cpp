#include "editor/SectionList.h"

#include "data/Query.h"
#include "platform/InputError.h"
#include "shared/TKelmIntEdit.h"

#include <QComboBox>

namespace {

constexpr int IdentityRole = Qt::UserRole + 1;

} // namespace

void fillSectionList(QComboBox* box, const Query& markup)
{
    box->clear();
    for (int row = 0; markup.active() && row < markup.recordCount(); ++row) {
        const RowScope scope(markup, row);
        box->addItem(markup.field(QStringLiteral("SECTIONNAME")).asString(),
                     markup.field(QStringLiteral("SECTIONNO")).asInteger());
        box->setItemData(box->count() - 1, markup.field(QStringLiteral("SECTIONID")).asInteger(), IdentityRole);
    }
}

SectionRef chosenSection(const QComboBox* box)
{
    const int index = box->currentIndex();
    if (index < 0)
        return {};
    return {box->itemData(index, IdentityRole).toLongLong(), box->itemData(index).toInt(), box->itemText(index)};
}

int findSection(const QComboBox* box, qint64 id)
{
    return box->findData(id, IdentityRole);
}

void holdNumberedSection(TKelmIntEdit* box, const Query& list, SectionRef& held)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, &list, &held] {
        try {
            const int no = box->Value();
            held = no == 0 ? SectionRef() : SectionRef::listed(list, no);
        } catch (const InputError&) {
            // Not a number yet: it names no section until it is one.
            held = {};
        }
    });
}
