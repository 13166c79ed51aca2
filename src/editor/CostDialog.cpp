#include "editor/CostDialog.h"

#include "data/Query.h"
#include "data/SqlValue.h"
#include "data/UpdateSql.h"
#include "editor/SectionList.h"
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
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
    edCost->setValue(Money());
    edSectionNo->setCurrentIndex(std::max(0, edSectionNo->findData(0)));
    if (editing)
        m_oldKey = TDataModuleTotal::costRowKey(*editing);
}

void CostDialog::showRow(const QVariantMap& read)
{
    edDescription->setText(read.value(QStringLiteral("DESCRIPTION")).toString());
    edCost->setValue(variantToMoney(read.value(QStringLiteral("COST")), QStringLiteral("COST")));
    const qint64 section = variantToInteger(read.value(QStringLiteral("SECTIONID")), QStringLiteral("SECTIONID"));
    edSectionNo->setCurrentIndex(std::max(0, findSection(edSectionNo, section)));
}

void CostDialog::loadEditedRow()
{
    if (!m_editing)
        return;
    m_read = TDataModuleTotal::costRowRead(*m_editing);
    showRow(m_read);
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

SectionRef CostDialog::section() const
{
    return chosenSection(edSectionNo);
}

bool CostDialog::write(UpdateSql& update, QVariantMap values)
{
    TDataModuleTotal& data = *EstimateWindow.TotalData;
    const SectionRef chosen = section();
    values.insert(QStringLiteral("SECTIONNO"), chosen.no);
    values.insert(QStringLiteral("SECTIONID"), chosen.id);
    values.insert(QStringLiteral("SECTIONNAME"), chosen.name);
    values.insert(m_oldKey);
    for (auto it = m_read.cbegin(); it != m_read.cend(); ++it)
        values.insert(QStringLiteral("OLD_") + it.key(), it.value());
    try {
        data.WriteCostRow(update, adding() ? Query::UpdateKind::Insert : Query::UpdateKind::Modify, values);
        return true;
    } catch (const SectionGoneError& e) {
        sectionGone(e);
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    }
    if (!adding())
        rereadEditedRow();
    return false;
}

void CostDialog::sectionGone(const SectionGoneError& refusal)
{
    Dialogs::error(refusal.message());
    rereadSections();
}

void CostDialog::rereadSections()
{
    TDataModuleTotal& data = *EstimateWindow.TotalData;
    const qint64 chosen = section().id;
    data.OpenMarkup();
    fillSectionList(edSectionNo, data.qryMarkup);
    edSectionNo->setCurrentIndex(std::max(0, findSection(edSectionNo, chosen)));
}

void CostDialog::rereadEditedRow()
{
    TDataModuleTotal& data = *EstimateWindow.TotalData;
    m_editing == &data.qryPrelim ? data.OpenPrelims() : data.OpenPSums();
    if (!m_editing->locate(QStringLiteral("ID"), {m_oldKey.value(QStringLiteral("OLD_ID"))})) {
        reject();
        return;
    }
    // A refusal with the row as it was read (another user still writing it) keeps what was typed.
    const QVariantMap now = TDataModuleTotal::costRowRead(*m_editing);
    if (now == m_read)
        return;
    m_read = now;
    showRow(m_read);
}
