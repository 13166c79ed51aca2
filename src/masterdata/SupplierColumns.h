#pragma once
#include <QString>

// A part, a manufacturer and a manufacturer's range each name a default supplier and ten more,
// each with its discount: row 0 is the default, rows 1 to 10 the numbered ones.
namespace SupplierColumns {

constexpr int Rows = 11;

// The supplier column of a part.
inline QString partSupplier(int row)
{
    return row == 0 ? QStringLiteral("PREFSUP") : QStringLiteral("SUP%1").arg(row);
}

// The supplier column of a manufacturer or a range.
inline QString manSupplier(int row)
{
    return row == 0 ? QStringLiteral("SUPDEFAULTID") : QStringLiteral("SUP%1ID").arg(row);
}

inline QString discount(int row)
{
    return row == 0 ? QStringLiteral("PDISC") : QStringLiteral("DISC%1").arg(row);
}

// The name messages give a row's discount box.
inline QString discountName(int row)
{
    return row == 0 ? QStringLiteral("default discount") : QStringLiteral("discount %1").arg(row);
}

// The caption of a row's supplier box, with the letter that moves to it.
inline QString rowLabel(int row)
{
    return row == 0 ? QStringLiteral("&Default:") : row == 10 ? QStringLiteral("1&0:") : QStringLiteral("&%1:").arg(row);
}

}
