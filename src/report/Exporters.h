#pragma once
#include "ReportExport.h"

// The exporters behind ReportExport::exporter(), one source file each.
namespace Exporters {

std::unique_ptr<ReportExporter> text();
std::unique_ptr<ReportExporter> csv();
std::unique_ptr<ReportExporter> html(bool xhtml);
std::unique_ptr<ReportExporter> rtf();
std::unique_ptr<ReportExporter> spreadsheet();
std::unique_ptr<ReportExporter> lotus();

}
