#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

class DbGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QSplitter;
class TfrmEstimate;
class TKelmCurrEdit;
class TKelmIntEdit;

// Finds lines anywhere in the open estimate by up to nine conditions, all or any of which must
// hold, and lists them on the estimate's own item query, from which a line is edited in place.
// While the dialog is open that query holds the found lines instead of the current section's; on
// closing it is left closed, for the estimate window to read its section again.
class TfrmItemFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmItemFilter(TfrmEstimate& estimate);

    // One checked condition: its line of the query and the parameter it takes.
    struct Condition {
        QString line;
        QString param;
        QVariant value;
    };
    // The query's text, line by line, for the checked conditions in order, joined by " Or " when
    // any may hold, else by " And ".
    static QStringList queryLines(const QList<Condition>& conditions, bool any);
    // The comparison a comparison box stands for; only ever one of "=", ">" and "<".
    static QString comparison(const QComboBox* box);
    QList<Condition> checkedConditions() const;

    void FormCreate();
    void ApplyBtnClick();
    void ClearBtnClick();
    void DBGrid1DblClick();
    void FormCloseQuery();

    TfrmEstimate& EstimateWindow;
    QCheckBox *cbItemCode = nullptr, *cbItemDescription = nullptr, *cbItemCost = nullptr, *cbLabourTime = nullptr,
              *cbItemQty = nullptr, *cbSectionID = nullptr, *cbManGroup = nullptr, *cbLabType = nullptr,
              *cbMatType = nullptr;
    QLineEdit *edCode = nullptr, *edDescription = nullptr, *edManGroup = nullptr;
    QComboBox *edItemCondition = nullptr, *edLabourCondition = nullptr, *edQtyCondition = nullptr,
              *edSectionIDCondition = nullptr;
    TKelmCurrEdit *edCost = nullptr, *edLabour = nullptr, *edQty = nullptr;
    TKelmIntEdit* edSectionID = nullptr;
    QSpinBox *edLabType = nullptr, *edMatType = nullptr;
    QRadioButton *rbAll = nullptr, *rbAny = nullptr;
    QSplitter* Splitter1 = nullptr;
    DbGrid* DBGrid1 = nullptr;
    QAction *ActionApply = nullptr, *ActionClear = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 63;
    static constexpr int MinimumPaneWidth = 128;
    static const QString TextLineMessage;

public slots:
    void done(int result) override;

private:
    void build();
    QComboBox* comparisonBox(const char* name);
};
