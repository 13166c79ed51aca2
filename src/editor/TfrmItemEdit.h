#pragma once
#include "editor/SectionDialog.h"

#include "data/Money.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TDataModuleData;
class KelmEdit;
class TKelmFloatEdit;
class TKelmIntEdit;

// Edits the current line of the estimate's item list in place and stays open, so that the estimator
// can step through the list; every save goes through the item write rule.
class TfrmItemEdit : public SectionDialog {
    Q_OBJECT
public:
    // Who opened the dialog: the estimate window's costing list, or the filter over the whole estimate.
    enum class Opener { Estimate, Filter };

    TfrmItemEdit(TfrmEstimate& estimate, Opener opener, QWidget* owner = nullptr);
    ~TfrmItemEdit() override;

    void FormShow();
    void OKBtnClick();
    void ActionNextItemExecute();
    void ActionPreviousItemExecute();
    void edPriceChange();
    void edDiscChange();
    void edCostChange();
    void edSupplierEnter();
    void BillGroupEnter();
    void edGroupIDEnter();
    void edBillQtyEnter();
    void SpeedButton1Click();

    // Whether a box or list holds something other than what was loaded (a figure box: another figure).
    bool changed() const;

    TKelmFloatEdit *edQty = nullptr, *edFit = nullptr, *edPrice = nullptr, *edDisc = nullptr, *edCost = nullptr,
                   *edBillQty = nullptr;
    QLineEdit *Description = nullptr, *BillGroup = nullptr;
    QComboBox *MatType = nullptr, *LabType = nullptr, *edSupplier = nullptr;
    TKelmIntEdit* edGroupID = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* lbMeasure = nullptr;
    QRadioButton *rbAutoYes = nullptr, *rbAutoNo = nullptr;
    QAction *ActionUpdate = nullptr, *ActionPreviousItem = nullptr, *ActionNextItem = nullptr, *ActionHelp = nullptr;

    static constexpr int HelpContext = 180;

protected:
    void mainAction() override { OKBtnClick(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The figures of the boxes, read before anything is written: those the user changed (the group
    // id, when the group name or id changed).
    struct Figures {
        std::optional<Money> qty, fit, trade, disc, billQty;
        std::optional<int> groupId;
    };

    void build();
    void move(bool forward);
    Figures readFigures() const;
    // What the figures make of the line's quantity, time, price and cost (the stored ones where they
    // leave them); a MoneyError when a quantity cannot be held.
    struct LineChange {
        std::optional<Money> billQty, qty, fit, trade, disc, cost;
    };
    LineChange lineChange(const Figures& figures) const;
    // A typed cost whose discount from the trade price cannot be held is refused in words.
    void refuseUnderivedCost() const;
    void assignRow(const Figures& figures);
    // A line whose amounts the totals cannot hold is refused in words, before anything is written,
    // naming the changed box that makes them and the largest figure it can take.
    void refuseTooLargeLine(const Figures& figures);
    // The costing list's display format of an item column.
    QString columnFormat(const char* column) const;
    void showLinked(TKelmFloatEdit* box, const char* column, const std::function<Money()>& derive);
    void showLinkedCost();
    // The texts and choices that are no figures, and the figure boxes.
    QStringList boxes() const;
    QList<KelmEdit*> figureBoxes() const;
    void fillTypes(QComboBox* list, const QStringList& names, qint64 type);
    void warn(bool& flag, const QString& text);
    bool listDroppedDown() const;

    const Opener m_opener;
    TDataModuleData* m_data = nullptr;
    // Which of the linked boxes is being worked in.
    bool m_discFlag = true, m_costFlag = true, m_tradeFlag = false;
    bool m_loading = false;
    QStringList m_loaded;
    QVariant m_loadedSupplier;
    // The line the boxes show (its ID_NO); invalid until one is shown.
    QVariant m_line;
};
