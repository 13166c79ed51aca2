#pragma once
#include "PricingFixture.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TfrmEstimate;
class TfrmMain;

// The main window on the test program's database, opening estimate windows as the user does, with helpers to
// answer the modal dialogs that the window's commands show.
class EditorFixture {
public:
    explicit EditorFixture(Pricing::Workbench& bench);
    ~EditorFixture();

    Pricing::Workbench& bench() { return m_bench; }
    TfrmMain& main() { return *m_main; }
    // A committed estimate with these sections (name "Section n", quantity as given).
    QString createEstimate(const QList<int>& sectionQuantities);
    // Opens the estimate's window through the main window and waits until it is active.
    TfrmEstimate* open(const QString& estimateNo);
    // Runs `trigger`; the modal dialog it opens is handed to `handle` (which must close it). Returns
    // the class name of that dialog, or empty when none opened.
    static QString withModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& handle);

private:
    Pricing::Workbench& m_bench;
    std::unique_ptr<TfrmMain> m_main;
};
