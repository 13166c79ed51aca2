#pragma once
#include "PreparedReport.h"
#include "ReportDataSet.h"
#include "ReportTemplate.h"

#include <QHash>
#include <functional>
#include <memory>

// A band as it is about to be printed. The begin-band hook may change its visibility, height
// (millimetres) and page break; the change holds for this printing of the band only.
struct BandState {
    BandType type = BandType::MasterData;
    QString name;
    bool visible = true;
    double height = 0;
    bool pageBreakAfter = false;
};

using BeginBandHook = std::function<void(BandState&)>;

// A report variable: a value, or an expression text evaluated where it is used.
struct ReportVariable {
    ReportValue value;
    std::optional<TemplateText> expression;
};

// Everything a run reads. Keys of the two tables are lower case.
struct EngineInputs {
    const ReportTemplate* report = nullptr;
    const QHash<QString, ReportVariable>* variables = nullptr;
    QHash<QString, ReportDataSet*> dataSets;
    QString mainDataSet;
    BeginBandHook beginBand;
};

// Builds the pages of one report run: binds the template's expressions to the data sets, reads
// the data forward, and places the bands on pages.
class BandEngine {
public:
    explicit BandEngine(const EngineInputs& inputs);
    ~BandEngine();

    // Throws ReportError when the template and the data do not fit together.
    PreparedReport run();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
