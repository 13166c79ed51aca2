#pragma once
#include "reporting/ReportLayoutSettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "Default Report Layout and Image Options": the layout settings in millimetres, read from the
// stored defaults. It has no OK button: Enter or the close box closes it, and the caller takes
// layoutSettings() whichever way it closed; "As Default" also stores them.
class TfrmReportLayout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportLayout(QWidget* parent = nullptr);

    // The dialog's values, sizes in report units.
    ReportLayoutSettings layoutSettings() const;

    QSpinBox *edMarginTitle, *edMarginTop, *edMarginBottom, *edTitleHeight, *edTitleLeft;
    QCheckBox *cbShowTitle, *cbShowOverlay, *cbShowSignature;
    QLineEdit *edTitleImage, *edOverlayImage, *edSignatureImage;
    QRadioButton *rbAsDefault, *rbJustForThisSession;   // rgSaveSettings

protected:
    void keyPressEvent(QKeyEvent* event) override;   // FormKeyPress
    void done(int result) override;                    // FormClose

private:
    void FormCreate();
    QLineEdit* imageRow(const QString& objectName, const QString& browseText, class QFormLayout* form,
                        const QString& label);
};
