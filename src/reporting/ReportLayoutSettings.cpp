#include "reporting/ReportLayoutSettings.h"

#include "data/Money.h"
#include "platform/Settings.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"

namespace {

const QString Section = QString::fromLatin1(ReportLayoutSettings::Section);

int halfEven(qint64 numerator, qint64 denominator)
{
    return static_cast<int>(Money::divideHalfEven(numerator, denominator));
}

}

int ReportLayoutUnits::fromMillimetres(int millimetres) { return halfEven(qint64(millimetres) * 2777, 1000); }

int ReportLayoutUnits::toMillimetres(int units) { return halfEven(qint64(units) * 1000, 2777); }

ReportLayoutSettings ReportLayoutSettings::load()
{
    const Settings s;
    ReportLayoutSettings r;
    r.titleImageFile = s.readString(Section, QStringLiteral("TitleImageFile"));
    r.overlayImageFile = s.readString(Section, QStringLiteral("OverlayImageFile"));
    r.signatureImageFile = s.readString(Section, QStringLiteral("SignatureImageFile"));
    r.showTitleImage = s.readBool(Section, QStringLiteral("ShowTitleImage"), false);
    r.showOverlayImage = s.readBool(Section, QStringLiteral("ShowOverlayImage"), false);
    r.showSignatureImage = s.readBool(Section, QStringLiteral("ShowSignatureImage"), false);
    r.titleImageHeight = s.readInteger(Section, QStringLiteral("TitleImageHeight"), 0);
    r.titleImageLeft = s.readInteger(Section, QStringLiteral("TitleImageLeft"), 0);
    r.marginTop = s.readInteger(Section, QStringLiteral("MarginTop"), 0);
    r.marginBottom = s.readInteger(Section, QStringLiteral("MarginBottom"), 0);
    r.marginTitle = s.readInteger(Section, QStringLiteral("MarginTitle"), 0);
    return r;
}

void ReportLayoutSettings::save() const
{
    Settings s;
    s.writeString(Section, QStringLiteral("TitleImageFile"), titleImageFile);
    s.writeString(Section, QStringLiteral("OverlayImageFile"), overlayImageFile);
    s.writeString(Section, QStringLiteral("SignatureImageFile"), signatureImageFile);
    s.writeBool(Section, QStringLiteral("ShowTitleImage"), showTitleImage);
    s.writeBool(Section, QStringLiteral("ShowOverlayImage"), showOverlayImage);
    s.writeBool(Section, QStringLiteral("ShowSignatureImage"), showSignatureImage);
    s.writeInteger(Section, QStringLiteral("TitleImageHeight"), titleImageHeight);
    s.writeInteger(Section, QStringLiteral("TitleImageLeft"), titleImageLeft);
    s.writeInteger(Section, QStringLiteral("MarginTop"), marginTop);
    s.writeInteger(Section, QStringLiteral("MarginBottom"), marginBottom);
    s.writeInteger(Section, QStringLiteral("MarginTitle"), marginTitle);
}

bool ReportLayoutSettings::showDesigner()
{
    return Settings().readBool(Section, QStringLiteral("ShowDesigner"), false);
}

void ReportLayoutSettings::setDocumentVariables(Report& report, bool marginsOnly) const
{
    report.setVariable(QStringLiteral("MarginTitle"), ReportValue(qint64(marginTitle)));
    report.setVariable(QStringLiteral("MarginTop"), ReportValue(qint64(marginTop)));
    report.setVariable(QStringLiteral("MarginBottom"), ReportValue(qint64(marginBottom)));
    if (marginsOnly)
        return;
    report.setVariable(QStringLiteral("TitlePictureLeft"), ReportValue(qint64(titleImageLeft)));
    report.setVariable(QStringLiteral("TitleImage"), ReportValue(titleImageFile));
    report.setVariable(QStringLiteral("OverlayImage"), ReportValue(overlayImageFile));
}

void ReportLayoutSettings::applyToBand(BandState& band) const
{
    if (band.type == BandType::ReportTitle && showTitleImage) {
        band.visible = true;
        band.height = ReportUnits::toMillimetres(titleImageHeight);
    }
    if (band.type == BandType::Overlay && showOverlayImage)
        band.visible = true;
}
