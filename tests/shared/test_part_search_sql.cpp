/*
 * Checks the statement PartSearchSql::build writes for a PartSearchCriteria, row by row. Each row
 * sets the criteria, then compares the generated line list and the bound parameters, in order,
 * against what is expected. The rows cover a catalogue prefix or substring, a manufacturer,
 * all-words and any-words descriptions, separator-only input and SQL typed into every text field.
 */
#include "shared/PartSearchSql.h"

#include <QTest>

// The parts search statement: which pieces each criterion writes, in which order, and that every
// typed text travels as a parameter value, never as SQL.
class TestPartSearchSql : public QObject {
    Q_OBJECT
private slots:
    void statement_data()
    {
        QTest::addColumn<QVariant>("manufacturer");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<bool>("contains");
        QTest::addColumn<QString>("allWords");
        QTest::addColumn<QString>("anyWords");
        QTest::addColumn<QStringList>("lines");
        // Each bound parameter is flattened to one string so its name, value and position compare
        // in a single list.
        QTest::addColumn<QStringList>("values");   // "NAME=value"

        const QString head = "SELECT P.* FROM PART P Where ";
        QTest::newRow("code starts with") << QVariant() << "AB" << false << "" << ""
                                          << QStringList{head, "P.Catalogue Starting With :CATALOGUE "}
                                          << QStringList{"CATALOGUE=AB"};
        QTest::newRow("code contains") << QVariant() << "AB" << true << "" << ""
                                       << QStringList{head, "P.Catalogue Like '%' || :CATALOGUE || '%' "}
                                       << QStringList{"CATALOGUE=AB"};
        // Words split on commas without trimming, so the second word keeps its leading space and
        // is bound as " red".
        QTest::newRow("group and two words, blank kept")
            << QVariant(7) << "" << false << "cable, red" << ""
            << QStringList{head, "P.MANUFACTURER = :MANUFACTURER ", "AND ", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:DESCRIPTION0) || '%' ",
                           "AND ", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:DESCRIPTION1) || '%' "}
            << QStringList{"MANUFACTURER=7", "DESCRIPTION0=cable", "DESCRIPTION1= red"};
        // "red,,blue" yields three pieces; the empty middle one writes nothing, but numbering
        // follows the piece's position, so the names jump from 0 to 2.
        QTest::newRow("any of, empty words skipped")
            << QVariant() << "" << false << "" << "red,,blue"
            << QStringList{head, "(", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:ANYDESCRIPTION0) || '%' ", "OR ",
                           "UPPER(P.DESCRIPTION) Like '%' || UPPER(:ANYDESCRIPTION2) || '%' ", ") "}
            << QStringList{"ANYDESCRIPTION0=red", "ANYDESCRIPTION2=blue"};
        // When a condition already precedes it, the any-words group opens with "AND (" rather than
        // the bare "(" seen when it stands alone.
        QTest::newRow("all words then any of")
            << QVariant() << "X" << false << "a" << "b"
            << QStringList{head, "P.Catalogue Starting With :CATALOGUE ", "AND ", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:DESCRIPTION0) || '%' ",
                           "AND (", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:ANYDESCRIPTION0) || '%' ", ") "}
            << QStringList{"CATALOGUE=X", "DESCRIPTION0=a", "ANYDESCRIPTION0=b"};
        // Separators alone produce only the head and bind nothing, so hasCondition must be false.
        QTest::newRow("separators only write nothing") << QVariant() << "" << false << ",," << ","
                                                       << QStringList{head} << QStringList{};
        const QString hostile = "x' OR 1=1 --";
        // The typed text, quotes included, appears only among the values; the lines match those of
        // the ordinary rows.
        QTest::newRow("typed SQL stays a value")
            << QVariant() << hostile << true << hostile << "\"" + hostile + "\""
            << QStringList{head, "P.Catalogue Like '%' || :CATALOGUE || '%' ", "AND ", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:DESCRIPTION0) || '%' ",
                           "AND (", "UPPER(P.DESCRIPTION) Like '%' || UPPER(:ANYDESCRIPTION0) || '%' ", ") "}
            << QStringList{"CATALOGUE=" + hostile, "DESCRIPTION0=" + hostile, "ANYDESCRIPTION0=\"" + hostile + "\""};
    }
    void statement()
    {
        QFETCH(QVariant, manufacturer);
        QFETCH(QString, catalogue);
        QFETCH(bool, contains);
        QFETCH(QString, allWords);
        QFETCH(QString, anyWords);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, values);
        PartSearchCriteria c;
        c.manufacturer = manufacturer;
        c.catalogue = catalogue;
        c.catalogueContains = contains;
        c.allWords = allWords;
        c.anyWords = anyWords;
        const PartSearchSql s = PartSearchSql::build(c);
        QCOMPARE(s.lines, lines);
        QStringList actual;
        // Values are read as name and value pairs in the order build stored them.
        for (const auto& [name, value] : s.values)
            actual << name + '=' + value.toString();
        QCOMPARE(actual, values);
        // The flag is expected to be true exactly when something follows the head.
        QCOMPARE(s.hasCondition, lines.size() > 1);
    }
};

QTEST_MAIN(TestPartSearchSql)
#include "test_part_search_sql.moc"
