#pragma once
#include "ReportExport.h"

#include <QDialog>
#include <functional>
#include <vector>

class QFormLayout;

// The small options dialog of an export format ("Show Export Options"): a check box, number or
// text per setting, bound to the exporter's own settings and written back only on OK.
class ExportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Titled with the format's entry of the save dialog.
    ExportOptionsDialog(ExportFormat format, QWidget* parent = nullptr);

    // Each setting's widget carries `objectName`.
    void addCheck(const QString& objectName, const QString& caption, bool* value);
    void addNumber(const QString& objectName, const QString& caption, int* value, int minimum, int maximum);
    void addText(const QString& objectName, const QString& caption, QString* value);

    // Shows the dialog; on OK the settings take the shown values. False when cancelled.
    bool run();

private:
    QFormLayout* m_form;
    std::vector<std::function<void()>> m_apply;
};
