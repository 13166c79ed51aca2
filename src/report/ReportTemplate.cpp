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
    return {};
}

std::vector<const BandDef*> ReportTemplate::bands() const
{
    std::vector<const BandDef*> out;
    for (const auto* b : {&overlay, &reportTitle, &pageHeader, &columnHeader, &pageFooter, &summary}) {
        if (*b)
            out.push_back(&**b);
    }
    for (const MasterDef& m : masters) {
        for (const GroupDef& g : m.groups) {
            if (g.header)
                out.push_back(&*g.header);
            if (g.footer)
                out.push_back(&*g.footer);
        }
        out.push_back(&m.band);
        for (const DetailDef& d : m.details)
            out.push_back(&d.band);
    }
    return out;
}
