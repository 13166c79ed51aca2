#pragma once
#include "editor/RepricingDialog.h"

class QButtonGroup;

// Re-evaluates every item of the estimate at one of the catalogue's supplier-discount levels; the
// level chosen becomes the estimate's and is offered the next time.
class TfrmEstDiscLevel : public RepricingDialog {
    Q_OBJECT
public:
    explicit TfrmEstDiscLevel(TfrmEstimate& estimate);

    // Chooses the estimate's level as the header holds it.
    void FormCreate();
    void BitBtn1Click();

    // The button ids are the levels: 0 the normal estimating discount, 1..10 the supplier levels,
    // 11 the best and 12 the worst of those.
    QButtonGroup* rgDisc_Level = nullptr;

    static constexpr int HelpContext = 6;

protected:
    void mainAction() override { BitBtn1Click(); }
};
