#include "companion/log/explain.h"

#include "commandrun.h"
#include "companion/archive/unzipresult.h"
#include "companion/log/anonymizer.h"
#include "companion/log/clientlog.h"
#include "companion/log/troubles.h"
#include "support/privatehome.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A log of @p messages, "LEVEL text" each, a second apart.
QByteArray logOf(const QStringList& messages)
{
    QString log = u"=== Quillmere 26.3.0 — 2026-09-21 14:05:00 ===\n"_s;
    int second = 0;
    for (const QString& message : messages) {
        log += u"2026-09-21T14:05:%1 [%2] %3\n"_s.arg(second++, 2, 10, QChar(u'0'))
                   .arg(message.section(u' ', 0, 0), message.section(u' ', 1));
    }
    return log.toUtf8();
}

/// "severity kind: problem"
QString text(const Trouble& trouble)
{
    return severityName(trouble.severity) + u' ' + trouble.kind + ": "_L1 + trouble.problem;
}

QStringList texts(const QList<Trouble>& troubles)
{
    QStringList found;
    for (const Trouble& trouble : troubles) {
        found.append(text(trouble));
    }
    return found;
}

const QStringList loadBegins = {u"INFO WebProfiler - Clear Data"_s,
                                u"INFO WebProfiler - data Updating..."_s,
                                u"INFO WebProfiler - Reading csv data from: https://x/a.csv"_s};
const QString loadEnds = u"INFO WebProfiler - data updated (execution duration: 0.1s)"_s;
const QString retried = u"WARNING WebProfiler - First attempt failed, retrying once in 2s..."_s;
const QStringList scan = {u"INFO SysProfiler - data Updating..."_s,
                          u"INFO SysProfiler [find] — 1 apps found"_s,
                          u"INFO   + Synth (/Applications/Synth.app)"_s,
                          u"INFO SysProfiler - data updated (execution duration: 0.5s)"_s};
const QString row = u"INFO Profiler - 'Synth' → matched 'Synth' v1.0"_s;

const QString refused = u"ERROR WebProfiler - Network error: Connection refused"_s;
const QString emptyText =
    u"error catalogue-empty: The catalogue was fetched, but it holds no valid "
    "entry."_s;

} // namespace

/// The troubles that a log shows, and the command that explains them.
class TestExplain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void namesTheTrouble_data();
    void namesTheTrouble();
    void tellsWhatANetworkErrorComesFrom_data();
    void tellsWhatANetworkErrorComesFrom();
    void newestTroubleComesFirst();
    void repeatedTroubleIsToldOnce();
    void everyCodeOfUnzipHasAMeaning_data();
    void everyCodeOfUnzipHasAMeaning();

    void anonymousTextNamesNobody_data();
    void anonymousTextNamesNobody();

    void printsTroubles();
    void printsTroublesAnonymously();
    void saysThatThereIsNoTrouble();
    void refusesWhatIsNoLog_data();
    void refusesWhatIsNoLog();
    void leavesTheLogAlone();

private:
    [[nodiscard]] CommandRun explain(const QStringList& arguments) const;
    [[nodiscard]] QString logPath() const { return m_home->path() + "/client.log"_L1; }

    std::optional<PrivateHome> m_home;
};

void TestExplain::init()
{
    m_home.emplace();
}

void TestExplain::cleanup()
{
    m_home.reset();
}

CommandRun TestExplain::explain(const QStringList& arguments) const
{
    return run(runExplain, QStringList{u"explain"_s} + arguments);
}

void TestExplain::namesTheTrouble_data() // NOLINT(readability-function-size): a table
{
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("troubles");

    const auto add = [](const char* what, const QStringList& log, const QStringList& troubles) {
        QTest::newRow(what) << log << troubles;
    };
    add("none in a good start", loadBegins + QStringList{loadEnds} + scan + QStringList{row}, {});
    add("an application that is not installed is none",
        scan + QStringList{u"WARNING Profiler - 'Gneiss' → NOT FOUND in system"_s}, {});

    // The catalogue's transfer
    const QString timeout = u"ERROR WebProfiler - Network timeout for: https://x/a.csv"_s;
    add("time-out", loadBegins + QStringList{timeout, retried, timeout, loadEnds} + scan,
        {u"error catalogue-timeout: The catalogue's server did not answer within 15 seconds: "
         "https://x/a.csv"_s});
    add("HTTP status",
        loadBegins +
            QStringList{u"ERROR WebProfiler - Network error: Error transferring "
                        "https://x/a.csv - server replied: Not Found (HTTP 404)"_s,
                        retried, refused, loadEnds} +
            scan,
        {u"error catalogue-error: The catalogue could not be fetched: Connection refused"_s,
         u"error catalogue-error: The catalogue could not be fetched: Error transferring "
         "https://x/a.csv - server replied: Not Found (HTTP 404)"_s});
    add("loaded at the second attempt",
        loadBegins + QStringList{refused, retried, loadEnds} + scan + QStringList{row},
        {u"error catalogue-error: The catalogue could not be fetched: Connection refused"_s,
         u"note catalogue-retried: The catalogue was loaded at the second attempt only."_s});

    // A catalogue without an entry
    add("no valid entry", loadBegins + QStringList{loadEnds} + scan, {emptyText});
    add("no valid entry, reloaded after a scan",
        scan + loadBegins + QStringList{loadEnds} + loadBegins + QStringList{loadEnds, row},
        {emptyText});
    add("no valid entry or nothing, after a retry",
        loadBegins + QStringList{refused, retried, loadEnds} + scan,
        {u"error catalogue-error: The catalogue could not be fetched: Connection refused"_s,
         u"error catalogue-empty: The catalogue's server answered, but with nothing in it or "
         "without a valid entry."_s});
    add("not told before a scan has ended", loadBegins + QStringList{loadEnds} + scan.first(2), {});
    add("not told of a load that has not ended", scan + loadBegins, {});

    // The scan and the versions
    add("nothing found", {u"INFO SysProfiler [find] — 0 apps found"_s},
        {u"warning scan-empty: The scan found no installed application, so every row says not "
         "installed."_s});
    add("stopped scan", {u"INFO SysProfiler - data updated (execution duration: 30.012s)"_s},
        {u"warning scan-timeout: The scan was stopped after 30 seconds; applications may be "
         "missing."_s});
    add("a slow scan is none", {u"INFO SysProfiler - data updated (execution duration: 29.9s)"_s},
        {});
    add("unreadable version",
        {u"WARNING SysProfiler - Cannot read version for 'Synth' — plist: "
         "/Applications/Synth.app/Contents/Info.plist"_s},
        {u"warning version-unreadable: The version of 'Synth' cannot be read from "
         "/Applications/Synth.app/Contents/Info.plist."_s});

    // Matches
    add("ambiguous",
        {u"INFO Profiler - 'Synth' → 2 candidates: ['Synth' v1.0, 'Synth 2' v2.0] → matched "
         "'Synth 2' v2.0"_s},
        {u"note match-ambiguous: Several installed applications begin with 'Synth': 'Synth' v1.0, "
         "'Synth 2' v2.0. The row shows 'Synth 2'."_s});
    add("none of several fits",
        {u"INFO Profiler - 'Synth' → 2 candidates: ['Synth Lite' v1.0, 'Synth Pro' v2.0] → "
         "matched 'Synth Lite' v0"_s},
        {u"warning match-fallback: Several installed applications begin with 'Synth': 'Synth Lite' "
         "v1.0, 'Synth Pro' v2.0. The row shows 'Synth Lite'."_s});
    add("a single one of another name", {u"INFO Profiler - 'Synth' → matched 'Synth Pro' v2.0"_s},
        {u"warning match-other-name: The row 'Synth' shows the installed 'Synth Pro', the only one "
         "whose name begins so."_s});
    add("a single one of another version is none",
        {u"INFO Profiler - 'Synth' → matched 'Synth 3' v3.1"_s}, {});

    // Downloads
    const QString begins = u"INFO Download - 'Synth' → https://x/soft/Synth 2.zip"_s;
    const QString unsaved = u"warning download-unsaved: The download of 'Synth' began, but no file "
                            "was saved."_s;
    add("saved is none", {begins, u"INFO Download - Saved: /Users/al/Downloads/Synth 2.zip"_s}, {});
    add("saved below a folder of the server is none",
        {u"INFO Download - 'Synth' → https://x/soft/a/Synth.zip"_s,
         u"INFO Download - Saved: /d/a/Synth.zip"_s},
        {});
    add("aborted by a reload is none",
        {begins, u"INFO Download - 'Synth' → aborted, no longer in the catalogue"_s}, {});
    add("never saved", {begins}, {unsaved});
    add("never saved, begun again", {begins, begins, u"INFO Download - Saved: /d/Synth 2.zip"_s},
        {unsaved});
    add("refused destination", {u"INFO Download - 'Synth' → https://x/soft/../Synth.zip"_s},
        {u"error destination-refused: The file of 'Synth' was not saved: its name leads out of the "
         "download folder (https://x/soft/../Synth.zip)."_s});
    const QString notFound =
        u"Error transferring https://x/soft/Synth 2.zip - server replied: Not Found"_s;
    add("failed", {begins, u"ERROR Download - Error: "_s + notFound},
        {u"error download-failed: The download of 'Synth' failed: "_s + notFound});
    add("failed, of two",
        {u"INFO Download - 'Gneiss' → https://x/soft/Gneiss.pkg"_s, begins,
         u"ERROR Download - Error: "_s + notFound, u"INFO Download - Saved: /d/Gneiss.pkg"_s},
        {u"error download-failed: The download of 'Synth' failed: "_s + notFound});
    add("failed, not told which of two",
        {u"INFO Download - 'Gneiss' → https://x/soft/Gneiss.pkg"_s, begins,
         u"ERROR Download - Error: Connection closed"_s, u"INFO Download - Saved: /d/Gneiss.pkg"_s,
         u"INFO Download - Saved: /d/Synth 2.zip"_s},
        {u"error download-failed: The download of 'Gneiss' or 'Synth' failed: Connection "
         "closed"_s});

    // Archives
    const QString extraction = u"INFO Extract - Starting: Synth.zip → /d/.quillmere_extract"_s;
    add("unpacked is none",
        {extraction, u"INFO Extract - Done"_s, u"INFO Extract - 1 candidate(s) found:"_s,
         u"INFO   · [score 0] Synth.pkg"_s, u"INFO Extract - Selected: Synth.pkg"_s},
        {});
    add("damaged archive",
        {extraction, u"ERROR Extract - Failed (exit code 9): [/d/Synth.zip]\n  End-of-central"_s},
        {u"error extraction-failed: 'Synth.zip' was not unpacked: unzip ended with code 9, that "
         u"is, "
         "the file is no ZIP archive, or it is missing."_s});
    add("damaged archive, one of two",
        {extraction, u"INFO Extract - Starting: Tuff.zip → /d/.quillmere_extract"_s,
         u"ERROR Extract - Failed (exit code 50)"_s, u"INFO Extract - Done"_s,
         u"INFO Extract - Starting: Marl.zip → /d/.quillmere_extract"_s,
         u"ERROR Extract - Failed (exit code 82)"_s},
        {u"error extraction-failed: 'Marl.zip' was not unpacked: unzip ended with code 82, that "
         u"is, "
         "the archive is encrypted, and there is no password."_s,
         u"error extraction-failed: 'Synth.zip' or 'Tuff.zip' was not unpacked: unzip ended with "
         "code 50, that is, the disk is full."_s});
    add("nothing in it",
        {extraction, u"INFO Extract - Done"_s,
         u"WARNING Extract - No installable file found in archive"_s},
        {u"error extraction-empty: 'Synth.zip' was unpacked, but nothing in it can be opened."_s});
    add("no unzip",
        {extraction, u"ERROR Extract - Cannot start unzip: No such file or directory"_s},
        {u"error unzip-missing: 'Synth.zip' was not unpacked: unzip could not be started (No such "
         "file or directory)."_s});

    // All else
    add("settings", {u"ERROR XML error: Premature end of document."_s},
        {u"error settings: The settings could not be read or written: XML error: Premature end of "
         "document."_s});
    add("an unknown error", {u"ERROR Something new"_s}, {u"error other: Something new"_s});
    add("an unknown warning", {u"WARNING Something odd"_s}, {u"warning other: Something odd"_s});
    add("an error without a text", {u"ERROR "_s}, {u"error other: The line has no text."_s});
    add("a warning of blanks", {u"WARNING   "_s}, {u"warning other: The line has no text."_s});
    add("other information is none", {u"INFO Something else"_s, u"DEBUG ERROR"_s}, {});
}

void TestExplain::namesTheTrouble()
{
    QFETCH(QStringList, log);
    QFETCH(QStringList, troubles);
    const QList<Trouble> found = logTroubles(readClientLog(logOf(log)));
    QCOMPARE(texts(found), troubles);
    for (const Trouble& trouble : found) {
        QVERIFY(!trouble.cause.isEmpty());
        QVERIFY(!trouble.remedy.isEmpty());
    }
}

void TestExplain::tellsWhatANetworkErrorComesFrom_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("cause");

    const auto add = [](const QString& error, const QString& cause) {
        QTest::newRow(qPrintable(error)) << error << cause;
    };
    const QString missing = u"The server has no such file"_s;
    const QString forbidden = u"The server refuses the address"_s;
    add(u"Host requires authentication (HTTP 401)"_s, forbidden);
    add(u"Error transferring https://x/ - server replied: Forbidden (HTTP 403)"_s, forbidden);
    add(u"Error transferring https://x/ - server replied: Not Found (HTTP 404)"_s, missing);
    add(u"Error transferring https://x/ - server replied: Gone (HTTP 410)"_s, missing);
    add(u"Error transferring https://x/ - server replied: (HTTP 429)"_s,
        u"The server limits how often"_s);
    add(u"Internal server error (HTTP 500)"_s, u"The server itself failed"_s);
    add(u"Service unavailable (HTTP 503)"_s, u"The server itself failed"_s);
    add(u"Error transferring https://x/ - server replied: Teapot (HTTP 418)"_s,
        u"The server did not answer with the file"_s);
    add(u"Host catalogue.example.org not found"_s, u"The server's name is unknown"_s);
    add(u"SSL handshake failed"_s, u"The secure connection was refused"_s);
    add(u"SSL Handshake failed: -9836"_s, u"The server offers no TLS 1.2"_s);
    add(u"Host unreachable"_s, u"No way leads to the server"_s);
    add(u"Insecure redirect"_s, u"The server sent the client on from https to http"_s);
    add(u"Connection refused"_s, u"The server is down"_s);
    add(u"Connection closed"_s, u"The server is down"_s);
    add(u"Network unreachable"_s, u"The network or the server was not available"_s);
}

void TestExplain::tellsWhatANetworkErrorComesFrom()
{
    QFETCH(QString, error);
    QFETCH(QString, cause);
    const QList<Trouble> found =
        logTroubles(readClientLog(logOf({u"ERROR WebProfiler - Network error: "_s + error})));
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.constFirst().cause.startsWith(cause), qPrintable(found.constFirst().cause));
    QVERIFY(!found.constFirst().remedy.isEmpty());
}

void TestExplain::newestTroubleComesFirst()
{
    const QList<Trouble> found =
        logTroubles(readClientLog(logOf({u"ERROR a"_s, u"WARNING b"_s, u"ERROR c"_s})));
    QCOMPARE(texts(found),
             (QStringList{u"error other: c"_s, u"warning other: b"_s, u"error other: a"_s}));
    QCOMPARE(found[0].line, 4);
    QCOMPARE(found[0].time, u"2026-09-21T14:05:02"_s);
}

void TestExplain::repeatedTroubleIsToldOnce()
{
    const QList<Trouble> found =
        logTroubles(readClientLog(logOf({u"ERROR a"_s, u"ERROR b"_s, u"ERROR a"_s})));
    QCOMPARE(texts(found), (QStringList{u"error other: a"_s, u"error other: b"_s}));
    QCOMPARE(found[0].count, 2);
    QCOMPARE(found[0].line, 4);
    QCOMPARE(found[1].count, 1);
}

void TestExplain::everyCodeOfUnzipHasAMeaning_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("a warning") << 1 << u"it unpacked the archive, but warned of something in it"_s;
    QTest::newRow("damaged") << 3
                             << u"the archive is damaged, often because the transfer broke off"_s;
    QTest::newRow("full disk") << 50 << u"the disk is full"_s;
    QTest::newRow("cut") << 51 << u"the archive ends too early"_s;
    QTest::newRow("unknown") << 77 << u"it was ended from outside, or means something unknown"_s;
}

void TestExplain::everyCodeOfUnzipHasAMeaning()
{
    QFETCH(int, code);
    QFETCH(QString, meaning);
    QCOMPARE(unzipMeaning(code), meaning);
}

void TestExplain::anonymousTextNamesNobody_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("anonymous");

    const auto add = [](const char* what, const QString& log, const QString& text,
                        const QString& anonymous) {
        QTest::newRow(what) << log << text << anonymous;
    };
    add("a home folder", u"x /Users/alice/Downloads y"_s, u"at /Users/alice/Downloads/a.zip"_s,
        u"at ~/Downloads/a.zip"_s);
    add("a home folder alone", u"/Users/alice/x"_s, u"in '/Users/alice'"_s, u"in '~'"_s);
    add("a home folder elsewhere than usual",
        u"Current config file: /Volumes/Big Disk/jo do/Library/Quillmere/config.xml"_s,
        u"/Volumes/Big Disk/jo do/x, jo do"_s, u"~/x, user"_s);
    add("Linux", u"/home/bob/x"_s, u"/home/bob/y"_s, u"~/y"_s);
    add("the name alone, in any case", u"/Users/alice/x"_s, u"Alice's and ALICE, not malice"_s,
        u"user's and user, not malice"_s);
    add("a longer name that begins alike", u"/Users/al/x /Users/alice/x"_s,
        u"/Users/al/1 /Users/alice/2 al alice"_s, u"~/1 ~/2 user user"_s);
    add("accents", u"/Users/zoé/x"_s, u"/Users/zoé/x zoé"_s, u"~/x user"_s);
    add("the folder that all users share", u"/Users/Shared/x"_s, u"/Users/Shared/x"_s,
        u"/Users/Shared/x"_s);
    add("a web server's folders", u"from: https://x.example/home/software/a.csv"_s,
        u"software in https://x.example/home/software/a.csv"_s,
        u"software in https://x.example/home/software/a.csv"_s);
    add("an address's user and password", u"/Users/alice/x"_s,
        u"https://bob:secret@x.example/a.csv"_s, u"https://x.example/a.csv"_s);
    add("a password with an at sign", u"x"_s, u"https://bob:sec@ret@x.example/a@b.csv"_s,
        u"https://x.example/a@b.csv"_s);
    add("nothing to hide", u"x"_s, u"/Applications/Synth.app"_s, u"/Applications/Synth.app"_s);
}

void TestExplain::anonymousTextNamesNobody()
{
    QFETCH(QString, log);
    QFETCH(QString, text);
    QFETCH(QString, anonymous);
    QCOMPARE(Anonymizer(log.toUtf8()).anonymous(text), anonymous);
}

void TestExplain::printsTroubles()
{
    m_home->write(u"client.log"_s,
                  logOf({u"INFO Current config file: /Users/al/Library/Quillmere/config.xml"_s,
                         u"INFO Config - Download folder: /Users/al/Incoming"_s,
                         u"ERROR WebProfiler - Network error: Connection refused"_s,
                         u"ERROR WebProfiler - Network error: Connection refused"_s,
                         u"INFO Download - 'Synth' → https://x/Synth.pkg"_s}));
    const CommandRun printed = explain({logPath()});
    QCOMPARE(printed.status, 0);
    QCOMPARE(printed.err, QString());
    QCOMPARE(
        printed.out,
        u"2026-09-21 14:05:04 warning: The download of 'Synth' began, but no file was saved. "
        "[download-unsaved]\n"
        "    Seen in line 6.\n"
        "    Why: The user cancelled it, it was still running when the log was taken, or the file "
        "could not be written; a box said \"Cannot write to: \" then, of which the log tells "
        "nothing.\n"
        "    What to do: See that the download folder /Users/al/Incoming exists and may be written "
        "to, and that the catalogue's Filename has no folder in it.\n"
        "2026-09-21 14:05:03 error: The catalogue could not be fetched: Connection refused "
        "[catalogue-error]\n"
        "    Seen 2 times, last in line 5.\n"
        "    Why: The server is down, a firewall is between, or the connection broke off.\n"
        "    What to do: See that the web server runs and that its port can be reached from "
        "there.\n"_s);

    const QJsonDocument document =
        QJsonDocument::fromJson(explain({u"--json"_s, logPath()}).out.toUtf8());
    QCOMPARE(document[u"version"].toInt(), 1);
    QCOMPARE(document[u"summary"][u"troubles"].toInt(), 2);
    const QJsonObject expected{
        {u"time"_s, u"2026-09-21T14:05:03"_s},
        {u"severity"_s, u"error"_s},
        {u"trouble"_s, u"catalogue-error"_s},
        {u"problem"_s, u"The catalogue could not be fetched: Connection refused"_s},
        {u"cause"_s, u"The server is down, a firewall is between, or the connection broke off."_s},
        {u"remedy"_s,
         u"See that the web server runs and that its port can be reached from there."_s},
        {u"line"_s, 5},
        {u"count"_s, 2}};
    QCOMPARE(document[u"troubles"][1].toObject(), expected);
}

void TestExplain::printsTroublesAnonymously()
{
    m_home->write(u"client.log"_s,
                  logOf({u"INFO Current config file: /Users/al/Library/Quillmere/config.xml"_s,
                         u"WARNING SysProfiler - Cannot read version for 'Al's Synth' — plist: "
                         "/Users/al/Synth.app/Contents/Info.plist"_s}));
    const CommandRun printed = explain({u"--anonymous"_s, logPath()});
    QCOMPARE(printed.status, 0);
    QCOMPARE(printed.out.section(u'\n', 0, 0),
             u"2026-09-21 14:05:01 warning: The version of 'user's Synth' cannot be read from "
             "~/Synth.app/Contents/Info.plist. [version-unreadable]"_s);
}

void TestExplain::saysThatThereIsNoTrouble()
{
    m_home->write(u"client.log"_s, logOf({u"INFO Quillmere START"_s}));
    const CommandRun printed = explain({logPath()});
    QCOMPARE(printed.status, 0);
    QCOMPARE(printed.out, u"The log shows no trouble.\n"_s);
}

void TestExplain::refusesWhatIsNoLog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    QTest::newRow("wrong usage") << QStringList{u"a"_s, u"b"_s}
                                 << u"unexpected argument 'b' (try --help)"_s;
    QTest::newRow("a missing file")
        << QStringList{u"@missing"_s} << u"cannot read @missing: No such file or directory"_s;
    QTest::newRow("another file") << QStringList{u"@other"_s} << u"@other: no log of the client"_s;
}

void TestExplain::refusesWhatIsNoLog()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    m_home->write(u"other"_s, "Name,Version\n");
    arguments.replaceInStrings(u"@"_s, m_home->path() + u'/');
    QCOMPARE(explain(arguments),
             refusal(u"explain"_s, line.replace(u"@"_s, m_home->path() + u'/')));
}

void TestExplain::leavesTheLogAlone()
{
    const QByteArray log = logOf({u"ERROR Something new"_s});
    m_home->write(u"client.log"_s, log);
    QCOMPARE(explain({logPath()}).status, 0);
    QCOMPARE(PrivateHome::read(logPath()), log);
    QCOMPARE(QDir(m_home->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"client.log"_s});
}

QTEST_GUILESS_MAIN(TestExplain)
#include "tst_explain.moc"
