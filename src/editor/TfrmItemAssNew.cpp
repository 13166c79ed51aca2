#include "editor/TfrmItemAssNew.h"

#include "data/DbError.h"
#include "data/Query.h"
#include "data/WriteRetry.h"
#include "data/WriteStyles.h"
#include "editor/ControlExit.h"
#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "platform/Dialogs.h"
#include "shared/TDataModuleData.h"
#include "shared/TKelmFloatEdit.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString DuplicateName = QStringLiteral("Can not use duplicate name");

}

TfrmItemAssNew::TfrmItemAssNew(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("New Assembly"), "frmItemAssNew"),
      m_query(std::make_unique<Query>(estimate.LookupData->dbData))
{
    useBoldFont();
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    edQty = new TKelmFloatEdit;
    edQty->setObjectName(QStringLiteral("edQty"));
    edQty->setValue(1);
    auto* bar = new QToolBar;
    ActionOK = addCommand(bar, QStringLiteral("&OK"), "ActionOK", [this] { OKBtnClick(); }, QStringLiteral("Alt+O"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), edName);
    form->addRow(QStringLiteral("&Quantity"), edQty);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    previewKeys();
    onControlExit({edName}, [this] { edNameExit(); });
    edName->setFocus();
}

TfrmItemAssNew::~TfrmItemAssNew()
{
    m_query->closeQuietly();
    m_query->unprepare();
}

void TfrmItemAssNew::refuseName()
{
    Dialogs::error(DuplicateName);
    edName->setFocus();
}

bool TfrmItemAssNew::refusedAsDuplicate()
{
    Query& q = *m_query;
    q.closeQuietly();
    q.setSql(QStringLiteral("Select A.Name From Ass A Where A.Name = :Name "));
    q.param(QStringLiteral("Name")).setAsString(edName->text());
    q.open();
    const bool taken = !q.isEmpty();
    q.close();
    if (taken)
        refuseName();
    return taken;
}

void TfrmItemAssNew::edNameExit()
{
    refusedAsDuplicate();
}

void TfrmItemAssNew::OKBtnClick()
{
    TfrmEstimate& window = EstimateWindow;
    TDataModuleEstimate& data = *window.EstimateData;
    if (refusedAsDuplicate())
        return;
    const QString name = edName->text();
    if (name.isEmpty()) {
        Dialogs::information(QStringLiteral("No Name Entered"));
        edName->setFocus();
        return;
    }
    if (edQty->text().trimmed().isEmpty())
        edQty->setValue(1);
    const Money qty = edQty->figure();
    // The group id first: drawing it writes nothing, so a failure leaves no assembly behind.
    int groupId = 0;
    runWriteRetrying(data.dbEstimate, [&] { groupId = ItemWrite::nextGroupId(data); });
    int assemblyId = 0;
    try {
        Query& q = *m_query;
        runWriteSequence(q.connection(), nullptr, [&] {
            q.closeQuietly();
            q.setSql(QStringLiteral("Insert Into Ass (Name) Values (:Name) returning ID"));
            q.param(QStringLiteral("Name")).setAsString(name);
            q.execute();
            assemblyId = static_cast<int>(q.field(QStringLiteral("ID")).asInteger());
            q.closeQuietly();
        });
    } catch (const DbError& e) {
        // Another user took the name since it was tested.
        if (!e.hasCode(DbError::UniqueViolation))
            throw;
        refuseName();
        return;
    }
    window.BuildAssemblyID = assemblyId;
    window.CurrentGroupID = groupId;
    window.BuildAssemblyQty = qty;
    window.BuildAssemblyName = name;
    window.setAssemblyBuildMode(true);
    accept();
}
