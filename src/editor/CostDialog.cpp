#include "editor/CostDialog.h"

#include "data/Query.h"
#include "data/UpdateSql.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "shared/TKelmCurrEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

CostDialog::CostDialog(TfrmEstimate& estimate, Query* editing, const QString& caption, const char* objectName)
    : SectionDialog(estimate, caption, objectName), m_editing(editing)
{
    edDescription = new QLineEdit;
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setMaxLength(50);
    edCost = new TKelmCurrEdit;
    edCost->setObjectName(QStringLiteral("edCost"));
    edCost->setAllowNegative(true);
    edSectionNo = new QComboBox;
    edSectionNo->setObjectName(QStringLiteral("edSectionNo"));
    edSectionNo->setMaxVisibleItems(26);
    fillSectionList(edSectionNo, estimate.TotalData->qryMarkup);
    int section = 0;
    if (editing) {
        edDescription->setText(editing->field(QStringLiteral("DESCRIPTION")).asString());
        edCost->setValue(editing->field(QStringLiteral("COST")).asMoney());
        section = static_cast<int>(editing->field(QStringLiteral("SECTIONNO")).asInteger());
        m_oldKey = TDataModuleTotal::costRowKey(*editing);
    } else {
        edCost->setValue(Money());
    }
    edSectionNo->setCurrentIndex(std::max(0, edSectionNo->findData(section)));
}

void CostDialog::layOut(const std::function<void(QFormLayout*)>& boxes)
{
    auto* bar = new QToolBar;
    ActionMain = adding()
        ? addCommand(bar, QStringLiteral("&Add"), "ActionAdd", [this] { mainAction(); }, QStringLiteral("Alt+A"))
        : addCommand(bar, QStringLiteral("&Update"), "ActionUpdate", [this] { mainAction(); }, QStringLiteral("Alt+U"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext);
    auto* form = new QFormLayout;
    boxes(form);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    previewKeys();
}

Money CostDialog::typed(TKelmCurrEdit* box)
{
    const std::optional<Money> value = box->typedValue();
    if (!value) {
        box->setFocus();
        throw AppError(QStringLiteral("'%1' is not a valid number.").arg(box->text()));
    }
    return *value;
}

int CostDialog::section() const
{
    return edSectionNo->currentData().toInt();
}

bool CostDialog::write(UpdateSql& update, QVariantMap values)
{
    TDataModuleTotal& data = *EstimateWindow.TotalData;
    values.insert(m_oldKey);
    try {
        data.WriteCostRow(update, adding() ? Query::UpdateKind::Insert : Query::UpdateKind::Modify, values);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
