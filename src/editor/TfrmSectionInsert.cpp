#include "editor/TfrmSectionInsert.h"

#include "data/ConnectionParams.h"
#include "data/DbGrid.h"
#include "data/StoredProc.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandling.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmDigitEdit.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolBar>
#include <QVBoxLayout>

TfrmSectionInsert::TfrmSectionInsert(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("New Section Details"), "frmSectionInsert")
{
    LookupData = new TDataModuleData(ConnectionParams::fromSession(estimate.session()), this);

    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    edQty = new TKelmDigitEdit;
    edQty->setObjectName(QStringLiteral("edQty"));
    edQty->setText(QStringLiteral("1"));
    // At least one copy of the section, and no more than a section's count holds.
    edQty->setFigureRange(FigureRange::smallInt().withLowest(Money(1)));
    edQty->setFigureName(QStringLiteral("quantity of a section"));
    edFitAdj = new TKelmDigitEdit;
    edFitAdj->setObjectName(QStringLiteral("edFitAdj"));
    edFitAdj->setText(QStringLiteral("0"));
    edFitAdj->setFigureName(QStringLiteral("time adjustment"));

    auto* model = new QueryModel(this);
    model->setQuery(&LookupData->qryDefSection);
    model->setColumns({{QStringLiteral("NAME"), 200, QStringLiteral("Name")}});
    model->setReadOnly(true);
    luSection = new QListView;
    luSection->setObjectName(QStringLiteral("luSection"));
    luSection->setModel(model);
    luSection->hide();
    connect(luSection, &QAbstractItemView::doubleClicked, this, guarded([this] { luSectionDblClick(); }));

    auto* bar = new QToolBar;
    ActionSearch = addCommand(bar, QStringLiteral("&Search"), "ActionSearch", [this] { btnSearchClick(); },
                              QStringLiteral("Alt+S"));
    ActionSearch->setToolTip(QStringLiteral("Search"));
    ActionAdd = addCommand(bar, QStringLiteral("&Add"), "ActionAdd", [this] { BtnAddClick(); },
                           QStringLiteral("Alt+A"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Section &Name"), edName);
    form->addRow(QStringLiteral("&Quantity"), edQty);
    form->addRow(QStringLiteral("&Time Adjustment %"), edFitAdj);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(luSection);
    layout->addWidget(bar);
    previewKeys();
    edName->setFocus();
}

TfrmSectionInsert::~TfrmSectionInsert() = default;

bool TfrmSectionInsert::keepsEnter(QObject* control) const
{
    return control == luSection || control == luSection->viewport();
}

bool TfrmSectionInsert::eventFilter(QObject* watched, QEvent* event)
{
    if (keepsEnter(watched)) {
        if (event->type() == QEvent::FocusOut && luSection->isVisible() && !luSection->isAncestorOf(focusWidget()))
            luSection->hide();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                runGuarded([this] { luSectionDblClick(); });
                return true;
            }
        }
    }
    return SectionDialog::eventFilter(watched, event);
}

void TfrmSectionInsert::btnSearchClick()
{
    if (luSection->isVisible()) {
        luSection->hide();
        return;
    }
    if (!LookupData->qryDefSection.active())
        LookupData->qryDefSection.open();
    luSection->show();
    luSection->setFocus();
    if (!luSection->currentIndex().isValid() && luSection->model()->rowCount() > 0)
        luSection->setCurrentIndex(luSection->model()->index(0, 0));
}

void TfrmSectionInsert::luSectionDblClick()
{
    const QModelIndex current = luSection->currentIndex();
    if (current.isValid())
        edName->setText(current.data().toString());
    luSection->hide();
    edName->setFocus();
}

void TfrmSectionInsert::BtnAddClick()
{
    const QString name = edName->text();
    // Nothing to add without a name.
    if (name.isEmpty()) {
        edName->setFocus();
        return;
    }
    // A figure that is none, or that a section cannot hold (fewer than one copy of it included), is
    // refused in words before anything is written.
    const int qty = static_cast<int>(edQty->figure().toScaled(0));
    const Money fitAdj = edFitAdj->figure();
    TDataModuleEstimate& data = *EstimateWindow.EstimateData;
    try {
        EstimateWindow.runProcedure(QStringLiteral("SPSECTION_INSERT"), [&](StoredProc& p) {
            p.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            p.param(QStringLiteral("SECTIONNAME")).setAsString(name);
            p.param(QStringLiteral("SECTIONQTY")).setAsInteger(qty);
            p.param(QStringLiteral("FITADJ")).setAsMoney(fitAdj);
            p.param(QStringLiteral("COMADJ")).setAsMoney(Money());
            p.param(QStringLiteral("MAINTADJ")).setAsMoney(Money());
            p.param(QStringLiteral("USESUBSECTIONS")).setAsInteger(0);
        });
    } catch (const std::exception& e) {
        Dialogs::information(QString::fromUtf8(e.what()));
    }
    edName->clear();
    edName->setFocus();
    data.RefreshTotals();
}
