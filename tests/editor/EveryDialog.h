#pragma once
#include "editor/TDataModuleTotal.h"
#include "editor/TfrmClipboard.h"
#include "editor/TfrmEstAgreedItemPrice.h"
#include "editor/TfrmEstDiscLevel.h"
#include "editor/TfrmEstDiscPref.h"
#include "editor/TfrmEstimate.h"
#include "editor/TfrmHeaderEdit.h"
#include "editor/TfrmItemAssNew.h"
#include "editor/TfrmItemFilter.h"
#include "editor/TfrmItemNew.h"
#include "editor/TfrmItemText.h"
#include "editor/TfrmPSumEdit.h"
#include "editor/TfrmPrelimEdit.h"
#include "editor/TfrmReplace.h"
#include "editor/TfrmSectionEdit.h"
#include "editor/TfrmSectionFitAdj.h"
#include "editor/TfrmSectionInsert.h"
#include "register/TfrmEstDelete.h"
#include "register/TfrmEstNew.h"
#include "register/TfrmEstSelect.h"
#include "report/ExportOptionsDialog.h"
#include "reporting/TfrmReportLayout.h"
#include "shell/TAboutBox.h"
#include "shell/TfrmLog.h"

#include <QDialog>
#include <functional>
#include <vector>

// The dialogs of the estimate window `w` and of the main window that open on any estimate, made as
// their commands make them, for the tests that look at every one. The window's Dispersed/Gen Costs
// tab has been entered (the cost dialogs edit its module's rows).
inline std::vector<std::function<QDialog*()>> everyDialog(TfrmEstimate* w, SessionState& session)
{
    return {
        [=] { return new TfrmItemText(*w); },
        [=] { return new TfrmPrelimEdit(*w, nullptr); },
        [=] { return new TfrmPrelimEdit(*w, &w->TotalData->qryPrelim); },
        [=] { return new TfrmPSumEdit(*w, nullptr); },
        [=] { return new TfrmPSumEdit(*w, &w->TotalData->qryPSum); },
        [=] { return new TfrmItemNew(*w); },
        [=] { return new TfrmItemAssNew(*w); },
        [=] { return new TfrmReplace(*w); },
        [=] { return new TfrmSectionInsert(*w); },
        [=] { return new TfrmSectionEdit(*w); },
        [=] { return new TfrmSectionFitAdj(*w); },
        [=] { return new TfrmEstDiscLevel(*w); },
        [=] { return new TfrmEstDiscPref(*w); },
        [=] { return new TfrmEstSpecialItemPrice(*w); },
        [=] { return new TfrmItemFilter(*w); },
        [=] { return new TfrmClipboard(*w); },
        [=] { return new TfrmHeaderEdit(*w); },
        [=] { return new TfrmReportLayout(w); },
        [=] { return new ExportOptionsDialog(ExportFormat::Pdf, w); },
        [=] { return new TAboutBox(w); },
        [=, &session] { return new TfrmLog(session, w); },
        [=, &session] { return new TfrmEstNew(session, w); },
        [=, &session] { return new TfrmEstSelect(session, w); },
        [=, &session] { return new TfrmEstDelete(session, [](const QString&) { return false; }, w); },
    };
}
