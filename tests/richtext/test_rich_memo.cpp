#include "../data/DbFixture.h"
#include "TestSupport.h"

#include "data/DataBinders.h"
#include "data/Query.h"
#include "platform/Dialogs.h"
#include "richtext/Rtf.h"

#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

// The data-aware rich editor keeps its column as RTF.
class TestRichMemo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initDataTests(); }
    void storesRtfAndLeavesUntouchedTextAlone();
};

void TestRichMemo::storesRtfAndLeavesUntouchedTextAlone()
{
    // Written by another word processor: its bytes differ from ours.
    const QString stored = QStringLiteral(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Arial;}}
\viewkind4\uc1\pard\lang2057\b\f0\fs20 Dear\b0  Sir\par
})");
    TempDatabase db({"create table HEADER (ESTIMATE varchar(10) not null primary key, LETTER_TEXT blob sub_type text)",
                     "insert into HEADER values ('E1', '" + QString(stored).replace(u'\'', QLatin1String("''")) + "')",
                     "insert into HEADER values ('E2', 'plain old text')"});
    auto conn = db.connect();
    Query q(*conn, "select ESTIMATE, LETTER_TEXT from HEADER order by ESTIMATE");
    q.setKeyFields({QStringLiteral("HEADER.ESTIMATE")});
    q.open();
    QTextEdit edit;
    new MemoBinder(&edit, &q, "LETTER_TEXT", true);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(edit.toPlainText(), QStringLiteral("Dear Sir"));
    QTextCursor c(edit.document());
    c.setPosition(1);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(!q.editing());

    // Not RTF: shown as it stands.
    q.next();
    QCOMPARE(edit.toPlainText(), QStringLiteral("plain old text"));
    q.first();

    QVERIFY(TestSupport::activate(&edit));
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, ", thank you");
    QVERIFY(q.editing());
    q.post();
    conn->commit();

    auto other = db.connect();
    Query check(*other, "select LETTER_TEXT from HEADER order by ESTIMATE");
    check.open();
    const QString saved = check.field("LETTER_TEXT").asString();
    QVERIFY2(Rtf::isRtf(saved), qPrintable(saved));
    QTextDocument back;
    Rtf::read(saved, back);
    QCOMPARE(back.toPlainText(), QStringLiteral("Dear Sir, thank you"));
    QTextCursor at(&back);
    at.setPosition(2);
    QVERIFY(at.charFormat().fontWeight() >= QFont::Bold);   // "Dear"
    at.setPosition(15);
    QCOMPARE(at.charFormat().fontWeight(), int(QFont::Normal));   // typed after " Sir"
    check.next();
    QCOMPARE(check.field("LETTER_TEXT").asString(), QStringLiteral("plain old text"));
}

QTEST_MAIN(TestRichMemo)
#include "test_rich_memo.moc"
