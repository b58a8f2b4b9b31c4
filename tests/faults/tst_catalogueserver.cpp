#include "faults/faultwindow.h"

#include "faults/oddreplies.h"
#include "support/modalbox.h"
#include "support/testline.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringConverter>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList goodRows = {u"Atlas | 1.0 | 2.0 ⤓ #ffdada"_s};

QString withoutEntries(qsizetype bytes)
{
    return u"CSV reçu (%1 octets) mais aucune entrée valide — format inattendu"_s.arg(bytes);
}

/// @p text in two bytes a character, the more significant one first or last, behind a mark or not.
QByteArray utf16(const QByteArray& text, bool isBigEndian, bool isMarked)
{
    QStringEncoder encoder(isBigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE,
                           isMarked ? QStringEncoder::Flag::WriteBom
                                    : QStringEncoder::Flag::Default);
    return encoder(QString::fromUtf8(text));
}

} // namespace

/// What becomes of the window when the catalogue that comes is not as it should be, or is asked for
/// in an odd way. What does not come is in tst_cataloguetransfer, what comes late or is huge in
/// tst_catalogueserver_slow.
class TestCatalogueServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void markupIsShownAsItStands_data();
    void markupIsShownAsItStands();
    void textWithoutEntriesKeepsTheTable_data();
    void textWithoutEntriesKeepsTheTable();
    void oddTextIsShown_data();
    void oddTextIsShown();
    void oddSettingsThatLeadSomewhere_data();
    void oddSettingsThatLeadSomewhere();

private:
    /// Rests the pointer in the middle of @p where in @p widget: the tip that opens reads @p text.
    static void expectToolTip(QWidget* widget, const QRect& where, const QString& text,
                              TestLine at = {});

    std::optional<FaultWindow> m_fault;
};

void TestCatalogueServer::init()
{
    m_fault.emplace();
    m_fault->openWorking();
}

void TestCatalogueServer::cleanup()
{
    m_fault.reset();
}

void TestCatalogueServer::textWithoutEntriesKeepsTheTable_data()
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<qsizetype>("bytes");

    const auto text = [](const char* what, const QByteArray& body) {
        QTest::newRow(what) << HttpReply{.body = body} << body.size();
    };
    text("a login page", "<html><head><title>Log in</title></head>\n<body>\n<form action=\"/\">"
                         "<input name=\"password\"></form>\n</body></html>\n");
    text("the header alone", catalogueTitles);
    text("line ends alone", "\n\n\r\n\n");
    text("NUL bytes alone", QByteArray(1'000, '\0'));
    text("lone CR line ends", QByteArray(smallCatalogue).replace('\n', '\r'));
    text("UTF-16 without a mark", utf16(smallCatalogue, false, false));
    text("a UTF-8 mark alone", "\xEF\xBB\xBF");
    text("another separator", QByteArray(smallCatalogue).replace(',', ';'));
    text("everything ignored", catalogueTitles + "Atlas,2.0,2026-01-31,tool.dmg,1\n");
    text("no \"Ignored\" column", "Name,Version\nAtlas,2.0\n");
    QTest::newRow("a length too small for the first record")
        << HttpReply{.body = smallCatalogue, .announcedLength = 50} << qsizetype(50);
}

void TestCatalogueServer::textWithoutEntriesKeepsTheTable()
{
    QFETCH(HttpReply, reply);
    QFETCH(qsizetype, bytes);
    m_fault->serveCatalogue(reply);
    const qsizetype requestsBefore = m_fault->server().requests().size();
    m_fault->expectFailedLoad(withoutEntries(bytes), {});
    QCOMPARE(m_fault->server().requests().size(), requestsBefore + 1); // a text is not retried
    QVERIFY(m_fault->windowStillWorks());
}

void TestCatalogueServer::oddTextIsShown_data() // NOLINT(readability-function-size): a table
{
    QTest::addColumn<HttpReply>("reply");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("found"); // in the log, without "[...] Profiler - "

    const QString atlas = u"'Atlas' → matched 'Atlas' v1.0"_s;
    const auto reply = [&](const char* what, const HttpReply& answer, const QStringList& rows,
                           const QStringList& found) {
        QTest::newRow(what) << answer << rows << found;
    };
    const auto text = [&](const char* what, const QByteArray& body, const QStringList& rows,
                          const QStringList& found) { reply(what, {.body = body}, rows, found); };
    const auto record = [&](const char* what, const QByteArray& line, const QString& row,
                            const QString& found) {
        text(what, catalogueTitles + line, {row}, {found});
    };

    text("UTF-8 mark", "\xEF\xBB\xBF" + smallCatalogue, goodRows, {atlas});
    text("UTF-16 with a mark, little-endian", utf16(smallCatalogue, false, true), goodRows,
         {atlas});
    text("UTF-16 with a mark, big-endian", utf16(smallCatalogue, true, true), goodRows, {atlas});
    text("CRLF", QByteArray(smallCatalogue).replace("\n", "\r\n"), goodRows, {atlas});
    text("no final line end", smallCatalogue.chopped(1), goodRows, {atlas});
    record("NUL in a name", QByteArray("At\0las,2.0,,tool.dmg,0", 22),
           QString(u"At\0las |  | 2.0 ⤓ #d4d4d4"_s), QString(u"'At\0las' → NOT FOUND in system"_s));
    record("NUL in a version", QByteArray("Atlas,2\0.0,,tool.dmg,0", 22),
           QString(u"Atlas | 1.0 | 2\0.0 ⤓ #ffdada"_s), atlas);
    record("invalid UTF-8", "At\xFFlas,2.0\xC3,,tool.dmg,0", u"At�las |  | 2.0� ⤓ #d4d4d4"_s,
           u"'At�las' → NOT FOUND in system"_s);
    record("a record with fields to spare", "Atlas,2.0,,tool.dmg,0,more,and,more",
           goodRows.constFirst(), atlas);
    record("quotes around everything", "\"Atlas\",\"2.0\",\"\",\"tool.dmg\",\"0\"",
           goodRows.constFirst(), atlas);
    record("no version", "Atlas,,,tool.dmg,0", u"Atlas | 1.0 |  ⤓ #dadaff"_s, atlas);
    record("a version that is none", "Atlas,?!,,tool.dmg,0", u"Atlas | 1.0 | ?! ⤓ #dadaff"_s,
           atlas);
    record("a version too large", "Atlas,99999999999.1,,tool.dmg,0",
           u"Atlas | 1.0 | 99999999999.1 ⤓ #dadaff"_s, atlas);
    record("empty name", ",2.0,,tool.dmg,0", u" | 1.0 | 2.0 ⤓ #ffdada"_s,
           u"'' → matched 'Atlas' v1.0"_s);
    record("one-letter name", "A,2.0,,tool.dmg,0", u"A | 1.0 | 2.0 ⤓ #ffdada"_s,
           u"'A' → matched 'Atlas' v1.0"_s);
    text("duplicate names",
         catalogueTitles + "Atlas,2.0,,a.dmg,0\nBench,1.0,,b.dmg,0\nAtlas,0.5,,c.dmg,0\n",
         {u"Atlas | 1.0 | 0.5 ⤓ #dadaff"_s, u"Bench |  | 1.0 ⤓ #d4d4d4"_s,
          u"Atlas | 1.0 | 0.5 ⤓ #dadaff"_s},
         {atlas, u"'Bench' → NOT FOUND in system"_s, atlas});
    text("duplicate titles, of which the last counts",
         "Name,Version,Version,Filename,Ignored\nAtlas,0.5,2.0,tool.dmg,0\n", goodRows, {atlas});
    reply("chunks",
          chunked(chunk(smallCatalogue.first(20)) + chunk(smallCatalogue.sliced(20)) + chunk({})),
          goodRows, {atlas});
    reply("gzip", {.body = gzipped(smallCatalogue), .headers = {"Content-Encoding: gzip"}},
          goodRows, {atlas});
    reply("a length too small cuts unnoticed",
          {.body = smallCatalogue + "Bench,2.0,2026-01-31,tool.dmg,0\n",
           .announcedLength = smallCatalogue.size() + 6},
          goodRows, {atlas});
    reply("without a length a cut goes unnoticed", {.body = smallCatalogue, .withLength = false},
          goodRows, {atlas});
    reply("another kind of content",
          {.body = smallCatalogue, .headers = {"Content-Type: image/png"}}, goodRows, {atlas});
    reply("a redirect", redirect("elsewhere.csv"), goodRows, {atlas});
}

void TestCatalogueServer::oddTextIsShown()
{
    QFETCH(HttpReply, reply);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, found);
    m_fault->serveCatalogue(reply);
    m_fault->server().reply(u"elsewhere.csv"_s, {.body = smallCatalogue});
    const BoxAnswerer boxes(QMessageBox::Ok);
    m_fault->reload();
    QCOMPARE(m_fault->rows(), rows);
    QCOMPARE(boxes.count(), 0);
    QStringList lines = FaultWindow::loadLines(m_fault->catalogueAddress());
    for (const QString& what : std::as_const(found)) {
        const bool isFound = !what.endsWith("NOT FOUND in system"_L1);
        lines.append((isFound ? "[INFO] Profiler - "_L1 : "[WARNING] Profiler - "_L1) + what);
    }
    QCOMPARE(m_fault->takeLines(), lines);
    m_fault->expectUntouchedDisk();
    QVERIFY(m_fault->windowStillWorks());
}

void TestCatalogueServer::markupIsShownAsItStands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("fileName");

    // "PICTURE" stands for markup that would show a picture.
    QTest::newRow("in the name") << u"PICTURE"_s << u"2.0"_s << u"2026"_s << u"tool.dmg"_s;
    QTest::newRow("in the version") << u"Atlas"_s << u"PICTURE"_s << u"2026"_s << u"tool.dmg"_s;
    QTest::newRow("in the date") << u"Atlas"_s << u"2.0"_s << u"PICTURE"_s << u"tool.dmg"_s;
    QTest::newRow("in the file's name") << u"Atlas"_s << u"2.0"_s << u"2026"_s << u"PICTURE"_s;
    const QString bold = u"<b>2.0</b> &amp; <h1>"_s;
    QTest::newRow("everywhere") << bold << bold << bold << bold;
}

void TestCatalogueServer::markupIsShownAsItStands()
{
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, date);
    QFETCH(QString, fileName);
    for (QString* field : {&name, &version, &date, &fileName}) {
        field->replace("PICTURE"_L1, m_fault->pictureMarkup());
    }
    const QStringList fields = {name, version, date, fileName, u"0"_s};
    m_fault->serveCatalogue({.body = catalogueTitles + fields.join(u',').toUtf8() + '\n'});
    m_fault->reload();
    QCOMPARE(m_fault->item(0, 0)->text(), name);
    QCOMPARE(m_fault->label(0)->text(), version);
    QCOMPARE(m_fault->label(0)->textFormat(), Qt::PlainText);
    QVERIFY(m_fault->label(0)->sizeHint().height() < FaultWindow::pictureHeight);
    expectToolTip(m_fault->table()->viewport(),
                  m_fault->table()->visualItemRect(m_fault->item(0, 2)),
                  u"Filename: %1\nRelease Date: %2"_s.arg(fileName, date));
    const QPushButton* button = m_fault->button(0, u"downloadBtn"_s);
    expectToolTip(m_fault->button(0, u"downloadBtn"_s), button->rect(),
                  "Download & install:\n"_L1 + fileName);
    m_fault->expectUntouchedDisk();
    QVERIFY(m_fault->windowStillWorks());
}

void TestCatalogueServer::expectToolTip(QWidget* widget, const QRect& where, const QString& text,
                                        TestLine at)
{
    QHelpEvent event(QEvent::ToolTip, where.center(), widget->mapToGlobal(where.center()));
    QCoreApplication::sendEvent(widget, &event);
    const auto hidesIt = qScopeGuard([] { QToolTip::hideText(); });
    VERIFY_AT(at, QToolTip::isVisible());
    QTextDocument shown;
    Qt::mightBeRichText(QToolTip::text()) ? shown.setHtml(QToolTip::text())
                                          : shown.setPlainText(QToolTip::text());
    COMPARE_AT(at, shown.toPlainText(), text);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        VERIFY2_AT(at, !window->isVisible() || window->height() < FaultWindow::pictureHeight,
                   window->metaObject()->className());
    }
}

void TestCatalogueServer::oddSettingsThatLeadSomewhere_data()
{
    QTest::addColumn<QString>("baseUrl"); // "PORT" stands for the server's port, "HOME" for HOME
    QTest::addColumn<QString>("csvPath");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isShown");

    const auto row = [](const char* what, const QString& baseUrl, const QString& csvPath,
                        const QString& separator, bool isShown) {
        const QByteArray text = QByteArray(smallCatalogue).replace(",", separator.toUtf8());
        QTest::newRow(what) << baseUrl << csvPath << separator << text << isShown;
    };
    const auto address = [&](const char* what, const QString& baseUrl, const QString& csvPath) {
        row(what, baseUrl, csvPath, u","_s, true);
    };
    const auto separator = [&](const char* what, const QString& text, bool isShown = true) {
        row(what, u"http://127.0.0.1:PORT/"_s, u"catalogue.csv"_s, text, isShown);
    };
    address("two slashes and a step", u"http://127.0.0.1:PORT//x/../"_s, u"../catalogue.csv"_s);
    address("a user and a password", u"http://me:secret@127.0.0.1:PORT/"_s, u"catalogue.csv"_s);
    address("a fragment", u"http://127.0.0.1:PORT/catalogue.csv#"_s, u"more"_s);
    address("a file of this machine", u"file://HOME/Bundles/"_s, u"catalogue.csv"_s);
    separator("a tabulator", u"\t"_s);
    separator("two characters", u"||"_s);
    separator("a letter with an accent", u"é"_s);
    separator("a quote", u"\""_s);
    separator("a blank", u" "_s, false); // a title holds one
    separator("the digit of the offered", u"0"_s, false);
    separator("none", QString(), false);
}

void TestCatalogueServer::oddSettingsThatLeadSomewhere()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, csvPath);
    QFETCH(QString, separator);
    QFETCH(QByteArray, text);
    QFETCH(bool, isShown);
    baseUrl.replace("PORT"_L1, QString::number(m_fault->server().serverPort()));
    baseUrl.replace("HOME"_L1, m_fault->machine().home().path());
    m_fault->machine().home().write(u"Bundles/catalogue.csv"_s, text);
    m_fault->serveCatalogue({.body = text});
    {
        const BoxAnswerer boxes(QMessageBox::Ok);
        QVERIFY(m_fault->changeSettings(
            {{u"baseURL"_s, baseUrl}, {u"csvPath"_s, csvPath}, {u"csvSeparator"_s, separator}}));
        QCOMPARE(boxes.count(), isShown ? 0 : 1);
    }
    QCOMPARE(m_fault->takeLines().filter(u"] WebProfiler - "_s),
             FaultWindow::loadLines(baseUrl + csvPath));
    QCOMPARE(m_fault->rows(), isShown ? goodRows : FaultWindow::workingRows());
    QCOMPARE(m_fault->disk(), FaultWindow::untouchedDisk());
    m_fault->serveCatalogue({.body = smallCatalogue});
    QVERIFY(m_fault->repairSettings());
    QVERIFY(m_fault->windowStillWorks());
}

QTEST_MAIN(TestCatalogueServer)
#include "tst_catalogueserver.moc"
