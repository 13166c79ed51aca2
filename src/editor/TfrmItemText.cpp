/*
 * Builds the dialog that adds a text line and writes that line. The constructor lays out one text
 * box of at most 50 characters and an Add command. Add passes TfrmItemInsert::insertLine a
 * callback that fills the prepared INSERT with the shown section's stored number, a reserved index
 * and the typed description. The dialog closes only when insertLine reports the line written.
 */
#include "editor/TfrmItemText.h"

#include "editor/ItemWrite.h"
#include "editor/TDataModuleEstimate.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmItemInsert.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

// The insert is tied once to the estimate's connection. Each Add sets all ten of its parameters
// again, so nothing is carried over from an earlier attempt.
TfrmItemText::TfrmItemText(TfrmEstimate& estimate)
    : SectionDialog(estimate, QStringLiteral("Enter Line Text "), "frmItemText"),
      qryAddText(estimate.EstimateData->dbEstimate,
                 QStringLiteral("INSERT INTO ITEM\n"
                                "(INDEXID, GROUPID, ESTIMATE, SECTIONNO, SUBSECTIONNO, UN, ITEM_TYPE, DESCRIPTION, "
                                "BILLNAME, BILLQTY)\n"
                                "VALUES \n"
                                "(:INDEXID, :GROUPID, :ESTIMATE, :SECTIONNO, :SUBSECTIONNO, :UN, :ITEM_TYPE, "
                                ":DESCRIPTION, :BILLNAME, :BILLQTY)"))
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    EditText = new QLineEdit;
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setMaxLength(50);
    auto* bar = new QToolBar;
    ActionAdd = addCommand(bar, QStringLiteral("&Add"), "ActionAdd", [this] { OKBtnClick(); },
                           QStringLiteral("Alt+A"));
    ActionHelp = addHelp(bar, "ActionHelp", HelpContext, QStringLiteral("Alt+H"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Text"), EditText);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar);
    previewKeys();
    EditText->setFocus();
}

void TfrmItemText::OKBtnClick()
{
    TfrmEstimate& window = EstimateWindow;
    TDataModuleEstimate& data = *window.EstimateData;
    // Not into the item list: the line is read back with the list.
    const bool written = TfrmItemInsert::insertLine(
        window,
        [&](bool atCursor) {
            // The section the list shows, wherever a colleague has moved it since; one deleted
            // meanwhile is refused in its own words before the line's place is looked for.
            qryAddText.param(QStringLiteral("SECTIONNO")).setAsInteger(data.storedSection(data.shownSection()).no);
            qryAddText.param(QStringLiteral("INDEXID")).setAsInteger(ItemWrite::reserveIndex(data, atCursor));
            // A text line sits in no group and no subsection, so both are written as zero.
            qryAddText.param(QStringLiteral("GROUPID")).setAsInteger(0);
            qryAddText.param(QStringLiteral("ESTIMATE")).setAsString(data.EstimateNo);
            qryAddText.param(QStringLiteral("SUBSECTIONNO")).setAsInteger(0);
            // UN "TEXT" and ITEM_TYPE "T" both mark the line as text; the replace scan's
            // replaceable() checks each of them and passes over such lines.
            qryAddText.param(QStringLiteral("UN")).setAsString(QStringLiteral("TEXT"));
            qryAddText.param(QStringLiteral("ITEM_TYPE")).setAsString(QStringLiteral("T"));
            qryAddText.param(QStringLiteral("DESCRIPTION")).setAsString(EditText->text());
            // The billing name and quantity are the last ones the estimate data remembers, so the
            // text line carries the same billing as the lines entered before it.
            qryAddText.param(QStringLiteral("BILLNAME")).setAsString(data.LastBillName);
            qryAddText.param(QStringLiteral("BILLQTY")).setAsMoney(data.LastBillQty);
            qryAddText.execute();
            qryAddText.unprepare();
        },
        false);
    // When insertLine reports nothing written, the dialog stays open with the typed text, so the
    // user can try again.
    if (written)
        accept();
}
