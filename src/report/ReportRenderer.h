#pragma once
#include "PreparedReport.h"

class QIODevice;
class QPainter;
class QPrinter;

// Draws built pages on any paint device: the preview, a printer, a PDF file.
namespace ReportRenderer {

// Draws the page with its top-left paper corner at the painter's origin, on a device of the
// given resolution (dots per inch, zoom included).
void paintPage(QPainter& painter, const ReportPage& page, double dpiX, double dpiY);

// Writes every page to a PDF file with real, selectable text; nothing when there are no pages.
// Throws ReportError when the file cannot be written, and leaves no file then.
void writePdf(const PreparedReport& report, const QString& path);
// The same to a device (`name` for messages); a report without pages gives one blank page.
void writePdf(const PreparedReport& report, QIODevice& device, const QString& name);

// Prints the pages the printer's range asks for (all when none), in as many copies as it asks,
// collated when it asks. Throws ReportError when the printer cannot start.
void print(const PreparedReport& report, QPrinter& printer);

}
