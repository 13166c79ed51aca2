#pragma once
#include <QString>

class Report;
struct BandState;

// Millimetres and report units (2.777 units to the millimetre), both whole numbers: each way is
// one exact integer division rounded half to even (500 mm -> 1388, 28 units -> 10 mm).
namespace ReportLayoutUnits {
int fromMillimetres(int millimetres);
int toMillimetres(int units);
}

// The report layout of a window: title, overlay and signature pictures and the margins, sizes in
// report units. Read from the settings section ReportSettings; only the layout dialog writes it.
struct ReportLayoutSettings {
    static constexpr const char* Section = "ReportSettings";

    QString titleImageFile, overlayImageFile, signatureImageFile;
    bool showTitleImage = false, showOverlayImage = false, showSignatureImage = false;
    int titleImageHeight = 0, titleImageLeft = 0, marginTop = 0, marginBottom = 0, marginTitle = 0;

    static ReportLayoutSettings load();
    void save() const;
    // ShowDesigner: "True" offers the template editor as a destination.
    static bool showDesigner();

    // The variables every estimate report reads at the start of the document; with marginsOnly
    // the three margins alone (the master-data reports).
    void setDocumentVariables(Report& report, bool marginsOnly) const;
    // The title band shown at the title picture's height and the overlay band shown, when asked.
    void applyToBand(BandState& band) const;
};
