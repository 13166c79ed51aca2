#include "reporting/TfrmReportLayout.h"

#include "platform/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace {

QSpinBox* millimetreBox(QWidget* parent, const char* name, const QString& hint = QStringLiteral("mm"))
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // No limits of its own: as far as whole report units go.
    box->setRange(-std::numeric_limits<int>::max() / 2778, std::numeric_limits<int>::max() / 2778);
    box->setSuffix(QStringLiteral(" mm"));
    box->setToolTip(hint);
    return box;
}

}

TfrmReportLayout::TfrmReportLayout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportLayout"));
    setWindowTitle(QStringLiteral("Default Report Layout and Image Options"));
    edMarginTitle = millimetreBox(this, "edMarginTitle", QStringLiteral("Additional Top margin for first page only"));
    edMarginTop = millimetreBox(this, "edMarginTop");
    edMarginBottom = millimetreBox(this, "edMarginBottom");
    edTitleHeight = millimetreBox(this, "edTitleHeight");
    edTitleLeft = millimetreBox(this, "edTitleLeft");
    cbShowTitle = new QCheckBox(QStringLiteral("Show Title Image"), this);
    cbShowTitle->setObjectName(QStringLiteral("cbShowTitle"));
    cbShowOverlay = new QCheckBox(QStringLiteral("Show Overlay Image"), this);
    cbShowOverlay->setObjectName(QStringLiteral("cbShowOverlay"));
    cbShowSignature = new QCheckBox(QStringLiteral("Show Signature Image"), this);
    cbShowSignature->setObjectName(QStringLiteral("cbShowSignature"));

    auto* form = new QFormLayout;
    edTitleImage = imageRow(QStringLiteral("edTitleImage"), QStringLiteral("Browse &Title Image"), form,
                            QStringLiteral("Title Image"));
    form->addRow(QString(), cbShowTitle);
    form->addRow(QStringLiteral("Height Position"), edTitleHeight);
    form->addRow(QStringLiteral("Title Image Left Position"), edTitleLeft);
    edOverlayImage = imageRow(QStringLiteral("edOverlayImage"), QStringLiteral("Browse &Overlay Image"), form,
                              QStringLiteral("Overlay Image"));
    form->addRow(QString(), cbShowOverlay);
    edSignatureImage = imageRow(QStringLiteral("edSignatureImage"), QStringLiteral("Browse &Signature Image"), form,
                                QStringLiteral("Signature Image"));
    form->addRow(QString(), cbShowSignature);
    form->addRow(QStringLiteral("Title Page Extra Top Margin"), edMarginTitle);
    form->addRow(QStringLiteral("Page &Top Margin"), edMarginTop);
    form->addRow(QStringLiteral("Page &Bottom Margin"), edMarginBottom);

    auto* rgSaveSettings = new QGroupBox(QStringLiteral("S&ave Settings"), this);
    rgSaveSettings->setObjectName(QStringLiteral("rgSaveSettings"));
    rbAsDefault = new QRadioButton(QStringLiteral("As Default"), rgSaveSettings);
    rbAsDefault->setObjectName(QStringLiteral("rbAsDefault"));
    rbJustForThisSession = new QRadioButton(QStringLiteral("Just For This Session"), rgSaveSettings);
    rbJustForThisSession->setObjectName(QStringLiteral("rbJustForThisSession"));
    rbJustForThisSession->setChecked(true);
    auto* radios = new QHBoxLayout(rgSaveSettings);
    radios->addWidget(rbAsDefault);
    radios->addWidget(rbJustForThisSession);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rgSaveSettings);
    FormCreate();
}

QLineEdit* TfrmReportLayout::imageRow(const QString& objectName, const QString& browseText, QFormLayout* form,
                                      const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    auto* browse = new QAction(browseText, this);
    browse->setObjectName(QStringLiteral("ActionBrowse") + objectName.mid(2));
    connect(browse, &QAction::triggered, this, [edit] {
        Dialogs::FileOptions opd;
        opd.caption = QStringLiteral("Picture");
        opd.fileName = edit->text();
        opd.filter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)");
        const QString chosen = Dialogs::openFile(opd);
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    auto* button = new QToolButton(this);
    button->setDefaultAction(browse);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(button);
    form->addRow(label, row);
    return edit;
}

void TfrmReportLayout::FormCreate()
{
    const ReportLayoutSettings s = ReportLayoutSettings::load();
    edTitleImage->setText(s.titleImageFile);
    edOverlayImage->setText(s.overlayImageFile);
    edSignatureImage->setText(s.signatureImageFile);
    cbShowTitle->setChecked(s.showTitleImage);
    cbShowOverlay->setChecked(s.showOverlayImage);
    cbShowSignature->setChecked(s.showSignatureImage);
    const std::pair<QSpinBox*, int> sizes[] = {{edTitleHeight, s.titleImageHeight}, {edTitleLeft, s.titleImageLeft},
                                               {edMarginTop, s.marginTop},         {edMarginBottom, s.marginBottom},
                                               {edMarginTitle, s.marginTitle}};
    for (const auto& [box, units] : sizes)
        box->setValue(ReportLayoutUnits::toMillimetres(units));
}

ReportLayoutSettings TfrmReportLayout::layoutSettings() const
{
    ReportLayoutSettings s;
    s.titleImageFile = edTitleImage->text();
    s.overlayImageFile = edOverlayImage->text();
    s.signatureImageFile = edSignatureImage->text();
    s.showTitleImage = cbShowTitle->isChecked();
    s.showOverlayImage = cbShowOverlay->isChecked();
    s.showSignatureImage = cbShowSignature->isChecked();
    s.titleImageHeight = ReportLayoutUnits::fromMillimetres(edTitleHeight->value());
    s.titleImageLeft = ReportLayoutUnits::fromMillimetres(edTitleLeft->value());
    s.marginTop = ReportLayoutUnits::fromMillimetres(edMarginTop->value());
    s.marginBottom = ReportLayoutUnits::fromMillimetres(edMarginBottom->value());
    s.marginTitle = ReportLayoutUnits::fromMillimetres(edMarginTitle->value());
    return s;
}

void TfrmReportLayout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmReportLayout::done(int result)
{
    if (rbAsDefault->isChecked())
        layoutSettings().save();
    QDialog::done(result);
}
