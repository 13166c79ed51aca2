#pragma once
#include <QString>
#include <QVariant>

class QComboBox;
class Query;

// A lookup box that is not bound to a row: an empty first entry (no choice), then one entry per
// row of a list, showing listField and keyed by keyField.
namespace LookupBox {

// Fills the box from the list, keeping the choice when its key is still listed.
void fill(QComboBox* box, const Query& list, const QString& keyField, const QString& listField);
// The key the box shows; null when it shows none.
QVariant keyOf(const QComboBox* box);
// Shows the entry with that key; none for a null or unlisted key.
void setKey(QComboBox* box, const QVariant& key);

}
