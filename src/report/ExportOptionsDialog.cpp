/*
 * Builds a form with one row per added setting. Each add call stores a closure that copies the
 * widget's value back through the caller's pointer. run shows the dialog modally and runs those
 * closures only on OK, so cancelling leaves every setting as it was.
 */
#include "ExportOptionsDialog.h"

#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

ExportOptionsDialog::ExportOptionsDialog(ExportFormat format, QWidget* parent)
    : QDialog(parent), m_form(new QFormLayout)
{
    setObjectName(QStringLiteral("ExportOptionsDialog"));
    setWindowTitle(tr("Export Options - %1").arg(ReportExport::filterDescription(format)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(buttons);
}

void ExportOptionsDialog::addCheck(const QString& objectName, const QString& caption, bool* value)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(objectName);
    // The closures write through raw pointers, so each `value` must stay valid until run returns.
    box->setChecked(*value);
    m_form->addRow(box);
    m_apply.push_back([box, value] { *value = box->isChecked(); });
}

void ExportOptionsDialog::addNumber(const QString& objectName, const QString& caption, int* value, int minimum, int maximum)
{
    auto* box = new QSpinBox(this);
    box->setObjectName(objectName);
    // The range is set before the value because QSpinBox starts at 0 to 99. A stored 150 with
    // range 1 to 1000 would otherwise be clamped to 99.
    box->setRange(minimum, maximum);
    box->setValue(*value);
    m_form->addRow(caption, box);
    m_apply.push_back([box, value] { *value = box->value(); });
}

void ExportOptionsDialog::addText(const QString& objectName, const QString& caption, QString* value)
{
    auto* edit = new QLineEdit(*value, this);
    edit->setObjectName(objectName);
    m_form->addRow(caption, edit);
    m_apply.push_back([edit, value] { *value = edit->text(); });
}

bool ExportOptionsDialog::run()
{
    // When Dialogs::terminating() is true the dialog is never shown, and run reports it as
    // cancelled.
    if (Dialogs::terminating())
        return false;
    if (exec() != QDialog::Accepted)
        return false;
    // Settings are written back in the order they were added.
    for (const auto& apply : m_apply)
        apply();
    return true;
}
