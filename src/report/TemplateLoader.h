#pragma once
#include "ReportTemplate.h"

// Reads report templates (XML, described in docs/report-templates.md). Every fault is a
// ReportError that names the template and the line.
namespace TemplateLoader {

ReportTemplate loadFile(const QString& path);
ReportTemplate loadString(const QString& xml, const QString& sourceName = QStringLiteral("template"));

}
