#include "masterdata/LookupBox.h"

#include "data/Query.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace LookupBox {

void fill(QComboBox* box, const Query& list, const QString& keyField, const QString& listField)
{
    const QVariant chosen = keyOf(box);
    const QSignalBlocker blocked(box);
    box->clear();
    box->addItem(QString());
    if (list.active()) {
        const QStringList names = list.fieldNames();
        const int key = int(names.indexOf(keyField.toUpper()));
        const int text = int(names.indexOf(listField.toUpper()));
        for (int row = 0; row < list.recordCount(); ++row)
            box->addItem(list.value(row, text).toString(), list.value(row, key));
    }
    setKey(box, chosen);
}

QVariant keyOf(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData() : QVariant();
}

void setKey(QComboBox* box, const QVariant& key)
{
    box->setCurrentIndex(key.isValid() ? std::max(0, box->findData(key)) : 0);
}

}
