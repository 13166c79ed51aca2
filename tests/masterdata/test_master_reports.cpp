// The master-data reports: every template prepares on a small fixture with its groups in order, the
// layout dialog's margins reach the report as whole report units, and an e-mail run attaches the
// file it wrote.
#include "MailRecorder.h"
#include "MasterDataFixture.h"

#include "masterdata/ReportsPage.h"
#include "report/Report.h"
#include "reporting/TDataModuleRptDb.h"
#include "reporting/TfrmReportLayout.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace MasterDataFixture;

namespace {

// Whether the texts appear in the report in this order.
bool inOrder(const QString& text, const QStringList& expected)
{
    // Each text is searched for from the end of the previous match, so repeats must appear again
    // later. For "ass", the second "Cable clip" must follow "Wall Kit". An empty list gives true;
    // the comparison is case-sensitive.
    qsizetype from = 0;
    for (const QString& e : expected) {
        from = text.indexOf(e, from);
        if (from < 0)
            return false;
        from += e.size();
    }
    return true;
}

// Templates are loaded from the source tree's Reports folder as the node name plus ".frf"; the
// preview and e-mail tests point the session's reports directory at the same folder.
const QString reportsDir = TestSupport::sourceDir() + QStringLiteral("/Reports");

} // namespace

// Covers the reports on a small fixture: preparing every template, layout margins, the preview's
// buttons, the help icon, the e-mail run, and whole texts in the part lists.
class TestMasterReports : public MasterDataTest {
    Q_OBJECT

    // The template of `node` prepared on the master-data report module, as the Reports page runs it.
    void prepareTemplate(TDataModuleRptDb& data, Report& report, const QString& node)
    {
        // The steps run in the order the Reports page uses: load the template, register the
        // module's data sets, set the document variables, then prepare.
        QVERIFY(data.connected());
        QVERIFY(report.load(reportsDir + QLatin1Char('/') + node + QStringLiteral(".frf")));
        data.registerDataSets(report);
        ReportLayoutSettings().setDocumentVariables(report, true);
        report.prepare();
    }

    // The names are inserted out of alphabetical order so the expected orders test sorting. Range
    // 200/2 names SUP3ID 99, a supplier never inserted, and its "Alpha Orphan" must not appear in
    // any report.
    void prepareDatabase() override
    {
        runSql(m_db->params(), {
            "INSERT INTO SUPPLIER (ID, NAME) VALUES (2, 'Brook Cables')",
            "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Zeta Lighting', 'Zeta')",
            "INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Alpha Switchgear', 'Alpha')",
            "INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (100, 0, 'Zeta Main')",
            "INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SUP1ID) VALUES (200, 0, 'Alpha Main', 2)",
            "INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION) VALUES (200, 1, 'Alpha Emergency')",
            "INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SUP3ID) VALUES (200, 2, 'Alpha Orphan', 99)",
            "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION) VALUES ('P1', 200, 'AB1', 'Cable clip')",
            "INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION) VALUES ('P2', 100, 'ZX9', 'Downlight')",
            "INSERT INTO ASS (ID, NAME) VALUES (1, 'Wall Kit')",
            "INSERT INTO ASS (ID, NAME) VALUES (2, 'Ceiling Kit')",
            "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (1, 'P1', 2)",
            "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (2, 'P2', 1)",
            "INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (2, 'P1', 4)",
            "INSERT INTO ALT (ID, DESCRIPTION) VALUES (1, 'Lamps')",
            "INSERT INTO ALT (ID, DESCRIPTION) VALUES (2, 'Clips')",
            "INSERT INTO ALTDETAIL (ALTID, MANCODE, UN, MANGROUP) VALUES (1, 100, 'P2', 'G1')",
            "INSERT INTO ALTDETAIL (ALTID, MANCODE, UN, MANGROUP) VALUES (2, 200, 'P1', 'G2')",
            "INSERT INTO CUSTOMER (NAME) VALUES ('Zed Homes')",
            "INSERT INTO CUSTOMER (NAME) VALUES ('Abbey Homes')",
            "INSERT INTO SITE (NAME) VALUES ('Quay Street')",
            "INSERT INTO SITE (NAME) VALUES ('Dock Road')",
        });
    }

private slots:
    void everyTemplatePreparesWithItsGroupsInOrder_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("ordered");
        // Each list gives group names followed by their members in the order they must be printed;
        // inOrder only checks the sequence, not what lies between.
        QTest::newRow("alt") << "Alternate Part" << QStringList{"Clips", "Cable clip", "Lamps", "Downlight"};
        QTest::newRow("alt detail") << "Alternate Part Detail" << QStringList{"Clips", "P1", "G2", "Lamps", "P2", "G1"};
        QTest::newRow("ass") << "Assemblies" << QStringList{"Ceiling Kit", "Cable clip", "Downlight", "Wall Kit", "Cable clip"};
        QTest::newRow("ass detail") << "Assemblies Detail" << QStringList{"Ceiling Kit", "P1", "4.00", "P2", "Wall Kit", "P1", "2.00"};
        QTest::newRow("customers") << "Customers" << QStringList{"Abbey Homes", "Zed Homes"};
        QTest::newRow("sites") << "Sites" << QStringList{"Dock Road", "Quay Street"};
        QTest::newRow("suppliers") << "Suppliers" << QStringList{"Brook Cables", "Unspecified"};
        QTest::newRow("man") << "Manufacturers"
                             << QStringList{"Alpha Switchgear", "Alpha Emergency", "Alpha Main", "Specials", "Zeta Lighting", "Zeta Main"};
        QTest::newRow("man detail") << "Manufacturers Detail"
                                    << QStringList{"Alpha Switchgear", "Alpha Emergency", "Alpha Main", "Brook Cables", "Zeta Lighting"};
    }

    void everyTemplatePreparesWithItsGroupsInOrder()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, ordered);
        TDataModuleRptDb data(m_db->params());
        Report report;
        prepareTemplate(data, report, node);
        const QString text = report.pages().text();
        QVERIFY2(inOrder(text, ordered), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Alpha Orphan")));   // a range without its suppliers is not reported
    }

    // The probe report prints the title and bottom margin variables. Before the dialog both are 0;
    // after the dialog sets the title margin to 10, the report must print T28.
    void layoutMarginsReachTheReportInReportUnits()
    {
        QVERIFY(showWindow());
        TfrmDatabase& w = *m_window;
        pickPage(w, 'R');
        ReportsPage& page = *static_cast<ReportsPage*>(w.page(TfrmDatabase::Reports));
        QCOMPARE(QApplication::focusWidget(), page.TreeView1);
        const QString probe = QStringLiteral(
            "<report title=\"Probe\"><band type=\"ReportTitle\" name=\"ReportTitle1\" height=\"6\">"
            "<text x=\"0\" y=\"0\" width=\"100\" height=\"5\">T[MarginTitle] B[MarginBottom]</text></band></report>");
        // The probe is loaded and prepared again after the dialog, so the second text reflects
        // what the dialog changed.
        page.frReport1.loadFromText(probe);
        page.frReport1.prepare();
        QVERIFY(page.frReport1.pages().text().contains(QStringLiteral("T0 B0")));

        // withModal triggers the layout action and hands the modal dialog to the second function.
        // The dialog is closed without pressing any button, and the T28 check requires the value
        // to reach the report even so.
        TestSupport::withModal([&] { page.ActionLayout->trigger(); },
                               [](QWidget* modal) {
                                   auto* dialog = qobject_cast<TfrmReportLayout*>(modal);
                                   QVERIFY(dialog);
                                   dialog->edMarginTitle->setValue(10);
                                   dialog->close();
                               });
        page.frReport1.loadFromText(probe);
        page.frReport1.prepare();
        QVERIFY2(page.frReport1.pages().text().contains(QStringLiteral("T28 ")), qPrintable(page.frReport1.pages().text()));
        w.close();
    }

    // The preview's object name, title, and the visibility of its Load and Help buttons are
    // captured while the modal preview is open, because it is gone once withModal returns.
    void previewOffersLoadAndHelpUnderTheReportsTitle()
    {
        SessionState s = sessionOn(*m_db);
        s.reportsDir = reportsDir;
        TfrmDatabase w(s);
        QVERIFY(showActive(w));
        pickPage(w, 'R');
        ReportsPage& page = *static_cast<ReportsPage*>(w.page(TfrmDatabase::Reports));
        page.TreeView1->setCurrentItem(page.TreeView1->findItems(QStringLiteral("Suppliers"), Qt::MatchExactly).first());
        page.TreeView1->setFocus();
        QStringList shown;
        QString title;
        const QString modal = TestSupport::withModal([&] { altKey(w, Qt::Key_R); }, [&](QWidget* preview) {
            title = preview->windowTitle();
            for (const char* name : {"btnLoad", "btnHelp"})
                if (auto* b = preview->findChild<QWidget*>(QLatin1String(name)); b && b->isVisibleTo(preview))
                    shown << QLatin1String(name);
        });
        QCOMPARE(modal, QStringLiteral("ReportPreview"));
        QCOMPARE(title, QStringLiteral("Zovatra Reports"));
        QCOMPARE(shown, (QStringList{"btnLoad", "btnHelp"}));
        w.close();
    }

    // The help icon must still draw when the active theme names a help-contents file that is not
    // an image.
    void helpButtonIsDrawnWhateverTheIconTheme()
    {
        // An icon theme that names a help picture it cannot draw.
        QTemporaryDir themes;
        QDir(themes.path()).mkpath(QStringLiteral("broken/16x16/actions"));
        // Each pair is a file under the temporary theme folder and the bytes written to it: an
        // index naming one fixed 16-pixel folder, and a PNG-named file holding plain text.
        for (const auto& [file, text] :
             {std::pair{"broken/index.theme", "[Icon Theme]\nName=broken\nDirectories=16x16/actions\n\n"
                                              "[16x16/actions]\nSize=16\nType=Fixed\n"},
              std::pair{"broken/16x16/actions/help-contents.png", "not a picture"}}) {
            QFile f(themes.filePath(QLatin1String(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        // Restores the theme name and search paths when the test leaves by any path, including a
        // failed QVERIFY, so later tests see the old theme.
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeName(theme);
            QIcon::setThemeSearchPaths(paths);
        });
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("broken"));

        QVERIFY(showWindow());
        pickPage(*m_window, 'R');
        ReportsPage& page = *static_cast<ReportsPage*>(m_window->page(TfrmDatabase::Reports));
        const QImage picture = page.ActionReportHelp->icon().pixmap(16, 16).toImage();
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        // More than a quarter of the 256 pixels, that is over 64, must have any alpha at all.
        QVERIFY2(drawn > 16 * 16 / 4, qPrintable(QString::number(drawn)));
        m_window->close();
    }

    // The written file goes to the mail command; when no mail client takes it, the user reads why,
    // and where the written list is kept.
    void emailRunAttachesTheWrittenFile_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("told");   // %1: the written file; %2: the file keeping the command's answer
        // A mail command that exits with 0 must lead to no message at all.
        QTest::newRow("client takes it") << 0 << QString() << QString();
        const QString noClient = QStringLiteral("xdg-email: no method available for opening 'mailto:?attach=list.pdf'");
        QTest::newRow("no mail client") << 3 << noClient
                                        << QStringLiteral("MAPI Information:2 :General MAPI failure\rNo mail client is set "
                                                          "up on this computer: xdg-email found no program to write the "
                                                          "mail with.\rWhat the mail command answered is in the file "
                                                          "%2.\rThe file %1 is kept.");
    }

    void emailRunAttachesTheWrittenFile()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, told);
        QTemporaryDir dir;
        // The recorder is set up in the temporary folder with the exit code and the output the
        // mail command should give; its arguments() later show what the run passed to it.
        const MailRecorder mail{QDir(dir.path()), exitCode, said};
        QVERIFY(mail.installed());

        SessionState s = sessionOn(*m_db);
        s.reportsDir = reportsDir;
        s.exportDir = dir.path();
        TfrmDatabase w(s);
        QVERIFY(showActive(w));
        pickPage(w, 'R');
        ReportsPage& page = *static_cast<ReportsPage*>(w.page(TfrmDatabase::Reports));
        page.TreeView1->setCurrentItem(page.TreeView1->findItems(QStringLiteral("Suppliers"), Qt::MatchExactly).first());
        // The button with id 3 of the report group is chosen; this run must write "Supplier
        // list.pdf" and pass it to the mail command.
        page.rgReport->button(3)->click();
        const QString written = dir.filePath(QStringLiteral("Supplier list")) + QStringLiteral(".pdf");
        // The queued answer has no extension; the file checked for has ".pdf" after it.
        Dialogs::queueAnswer(dir.filePath(QStringLiteral("Supplier list")));
        page.TreeView1->setFocus();
        altKey(w, Qt::Key_R);
        QVERIFY(QFile::exists(written));
        QVERIFY(mail.arguments().contains(written));
        const QStringList shown = MailRecorder::messagesShown();
        // The answer file's name is taken from the shown message itself and put into the expected
        // text, so the comparison checks everything in the message but that name.
        QCOMPARE(shown, told.isEmpty() ? QStringList{}
                                       : QStringList{told.arg(written, MailRecorder::answerFileNamedIn(shown.value(0)))});
        if (!told.isEmpty())
            QCOMPARE(MailRecorder::answerIn(shown.first()), said);
        w.close();
    }

    // Expected whole texts per part-list template: both alternate-part lists also print the
    // manufacturer and catalogue number, the assembly lists only the description.
    void partListsPrintTextsWhole_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("whole");
        const QString description = QStringLiteral("Cable tray 300 mm, heavy duty return flange, hot dip galvanised, couplers, brackets, ending here");
        QTest::newRow("alt") << "Alternate Part" << QStringList{Manufacturer, Catalogue, description};
        QTest::newRow("alt detail") << "Alternate Part Detail" << QStringList{Manufacturer, Catalogue, description};
        QTest::newRow("ass") << "Assemblies" << QStringList{description};
        QTest::newRow("ass detail") << "Assemblies Detail" << QStringList{description};
    }

    // The part lists print a description (100 characters), a manufacturer (50) and a catalogue
    // number (35) whole, on more lines where they must, never cut short with "…". (Last: its rows
    // join the fixture.)
    void partListsPrintTextsWhole()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, whole);
        // UPDATE OR INSERT ... MATCHING lets each data row run the same statements without a
        // duplicate-key failure, and the rows stay for any test after this one.
        runSql(m_db->params(), {
            "UPDATE OR INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (300, '" + Manufacturer + "', 'Northgate') MATCHING (CODE)",
            "UPDATE OR INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, DESCRIPTION) VALUES ('P3', 300, '" + Catalogue
                + "', 'Cable tray 300 mm, heavy duty return flange, hot dip galvanised, couplers, brackets, ending here') MATCHING (UN)",
            "UPDATE OR INSERT INTO ALT (ID, DESCRIPTION) VALUES (3, 'Trays') MATCHING (ID)",
            "UPDATE OR INSERT INTO ALTDETAIL (ALTID, MANCODE, UN, MANGROUP) VALUES (3, 300, 'P3', 'G3') MATCHING (ALTID, MANCODE)",
            "UPDATE OR INSERT INTO ASS (ID, NAME) VALUES (3, 'Tray Kit') MATCHING (ID)",
            "UPDATE OR INSERT INTO ASSDETAIL (ASSID, UN, QTY) VALUES (3, 'P3', 1) MATCHING (ASSID, UN)",
        });
        TDataModuleRptDb data(m_db->params());
        Report report;
        prepareTemplate(data, report, node);
        // Newlines and spaces are removed from the printed text and from each expected text, so a
        // text wrapped over several lines still matches when it is printed whole.
        const QString printed = report.pages().text().remove(u'\n').remove(u' ');
        for (const QString& text : whole)
            QVERIFY2(printed.contains(QString(text).remove(u' ')), qPrintable(text + " | " + report.pages().text()));
        // U+2026 is the ellipsis a cut-short text would end with.
        QVERIFY2(!printed.contains(QChar(0x2026)), qPrintable(report.pages().text()));
    }

private:
    // These are used both in the fixture SQL and in the expected texts; the catalogue number is 35
    // characters long.
    const QString Manufacturer = QStringLiteral("Northgate Cable Management Systems Internationals");
    const QString Catalogue = QStringLiteral("CT300-HDRF-GALV-2000-XL-BRKT-COUPL5");
};

QTEST_MAIN(TestMasterReports)
#include "test_master_reports.moc"
