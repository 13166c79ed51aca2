/*
 * Gives each band type the name it has as text, such as "PageHeader" for BandType::PageHeader.
 */
#include "ReportTemplate.h"

QString bandTypeName(BandType type)
{
    switch (type) {
    case BandType::ReportTitle: return QStringLiteral("ReportTitle");
    case BandType::PageHeader: return QStringLiteral("PageHeader");
    case BandType::ColumnHeader: return QStringLiteral("ColumnHeader");
    case BandType::MasterData: return QStringLiteral("MasterData");
    case BandType::DetailData: return QStringLiteral("DetailData");
    case BandType::GroupHeader: return QStringLiteral("GroupHeader");
    case BandType::GroupFooter: return QStringLiteral("GroupFooter");
    case BandType::PageFooter: return QStringLiteral("PageFooter");
    case BandType::Summary: return QStringLiteral("Summary");
    case BandType::Overlay: return QStringLiteral("Overlay");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty name.
    return {};
}
