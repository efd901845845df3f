/*
 * Checks reading and writing the desktop picture through a gsettings program, using a shell script
 * that keeps each key in a file and logs its runs. Results arrive through the Qt event loop, so a
 * test creates the application first, then the script, then the background, and pumps events with
 * runUntil() until the state it wants is there. Comparing the script's files and log with what
 * current() says shows the difference between what is known at once and what has been written.
 */
#include "Platform/Qt/GnomeDesktopBackground.h"

#include "unit/Platform/TemporaryFolder.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fernlow::platform {
namespace {

TEST(GnomeDesktopBackgroundTest, StringsRoundTripThroughGsettingsTextForm) {
    for (const std::string text : {"file:///home/ann/lake.jpg", "file:///home/o'neil/a b.jpg", "back\\slash", ""}) {
        const std::string quoted = GnomeDesktopBackground::quoted(text);
        EXPECT_EQ(GnomeDesktopBackground::parseString(quoted), text) << quoted;
    }
    // gsettings prints a string with a single quote inside double quotes.
    EXPECT_EQ(GnomeDesktopBackground::parseString("\"file:///o'neil.jpg\""), "file:///o'neil.jpg");
    // In 'a'b' the inner quote is not escaped, and in the last text the backslash escapes the
    // closing quote, so the string never ends.
    for (const char* broken : {"", "'", "'open", "plain", "'a'b'", "'trailing\\'"}) {
        EXPECT_FALSE(GnomeDesktopBackground::parseString(broken)) << broken;
    }
}

// Qt allows one application object per process, so all tests share this one. It keeps a reference
// to argc and uses argv, which therefore have to be static too.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "gnome-background-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Pumps events until the condition holds or ten seconds pass. The guard timer is an event itself,
// so it also wakes a loop that has nothing else to wait for. The final done() call lets a
// condition met at the very last moment count.
template <class Predicate> bool runUntil(Predicate done) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(10000);
    while (!done() && guard.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// A gsettings of the test's own: it keeps each key in a file of the folder, logs every run, and a "set" of a picture
// whose name has "slow" in it takes a while.
struct FakeGsettings {
    // The script is called as verb, schema, key, value, so $3 is the key and $4 the value. It logs
    // a run before doing it, and a slow set sleeps before it writes, so a run can be in the log
    // while the key's file still holds the old value. A get of a key without a file exits with 1.
    FakeGsettings() {
        tool = folder / "gsettings";
        std::ofstream(tool) << "#!/bin/sh\n"
                               "dir=$(dirname \"$0\")\n"
                               "echo \"$*\" >> \"$dir/log\"\n"
                               "case \"$1\" in\n"
                               "get) cat \"$dir/$3\" 2>/dev/null || exit 1 ;;\n"
                               "set) case \"$4\" in *slow*) sleep 0.3 ;; esac; printf '%s\\n' \"$4\" > \"$dir/$3\" ;;\n"
                               "esac\n";
        ::chmod(tool.c_str(), 0755);
        put("picture-uri", "'file:///home/ann/lake.jpg'");
        put("picture-uri-dark", "''");
        put("picture-options", "'centered'");
        put("primary-color", "'#102030'");
    }
    // The text is stored as gsettings prints it, quotes included, because the script hands it back
    // unchanged.
    void put(const std::string& key, const std::string& printed) { std::ofstream(folder / key) << printed << "\n"; }
    // Drops the line end, so the result can be compared directly with quoted().
    std::string value(const std::string& key) const {
        std::ifstream in(folder / key);
        std::string line;
        std::getline(in, line);
        return line;
    }
    std::vector<std::string> log() const {
        std::ifstream in(folder / "log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    QString program() const { return QString::fromStdString(tool.string()); }

    testing::TemporaryFolder folder;
    std::filesystem::path tool;
};

TEST(GnomeDesktopBackgroundTest, ReadsWithoutWaitingAndTellsWhenItKnowsThePicture) {
    application();
    FakeGsettings gsettings;
    GnomeDesktopBackground background(gsettings.program());
    int ready = 0;
    // Set after the constructor has started the reads; that is early enough because no events are
    // processed until runUntil().
    background.onReady = [&ready] { ++ready; };
    EXPECT_FALSE(background.isReady()) << "the constructor does not wait for gsettings";
    EXPECT_FALSE(background.current(1));
    ASSERT_TRUE(runUntil([&] { return background.isReady(); }));
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(background.current(1),
              (DesktopBackground::Picture{"file:///home/ann/lake.jpg", std::nullopt, "centered", "#102030"}));
}

TEST(GnomeDesktopBackgroundTest, SetsGoOutInTheBackgroundAndTheLatestWins) {
    application();
    FakeGsettings gsettings;
    // Held by pointer so that the test can destroy it at a chosen moment, while the script and its
    // folder still exist.
    auto background = std::make_unique<GnomeDesktopBackground>(gsettings.program());
    ASSERT_TRUE(runUntil([&] { return background->isReady() && !background->busy(); }));
    // Nothing is running any more, so the log up to here holds only the initial reads and later
    // lines belong to the sets.
    const std::size_t reads = gsettings.log().size();

    // "slow" in the name keeps this write busy for 0.3 seconds, while the other two sets are
    // already waiting.
    const DesktopBackground::Picture first{"file:///stills/slow-first.jpg", std::nullopt, "zoom", std::nullopt};
    const DesktopBackground::Picture second{"file:///stills/second.jpg", std::nullopt, "zoom", std::nullopt};
    const DesktopBackground::Picture third{"file:///stills/third.jpg", std::nullopt, "zoom", std::nullopt};
    EXPECT_TRUE(background->set(1, first));
    EXPECT_TRUE(background->set(1, second));
    EXPECT_TRUE(background->set(1, third));
    // Known at once, written later.
    EXPECT_EQ(background->current(1)->uri, third.uri);
    // The picture named no dark variant, so the same address is used for both keys.
    EXPECT_EQ(background->current(1)->darkUri, third.uri);
    ASSERT_TRUE(runUntil([&] { return !background->busy(); }));
    EXPECT_EQ(gsettings.value("picture-uri"), GnomeDesktopBackground::quoted(third.uri));
    EXPECT_EQ(gsettings.value("picture-uri-dark"), GnomeDesktopBackground::quoted(third.uri));
    EXPECT_EQ(gsettings.value("picture-options"), "'zoom'");
    // The first set's first write was under way; the rest of it and the whole second set were dropped.
    const std::vector<std::string> log = gsettings.log();
    std::vector<std::string> runs(log.begin() + static_cast<long>(reads), log.end());
    // One run for the first set's picture-uri, then three for the third set: picture-uri,
    // picture-uri-dark and picture-options. The colour was not given, so it is not written.
    EXPECT_EQ(runs.size(), 4u);
    for (const std::string& run : runs) EXPECT_EQ(run.find("second"), std::string::npos) << run;

    // A set still waiting when the program ends goes out before it does.
    EXPECT_TRUE(background->set(1, first));
    // No events are pumped here, so the destructor itself has to see the writes through. The
    // script writes the slow value only after its sleep, so finding it below shows that the
    // destructor waited.
    background.reset();
    EXPECT_EQ(gsettings.value("picture-uri"), GnomeDesktopBackground::quoted(first.uri));
    EXPECT_EQ(gsettings.value("picture-options"), "'zoom'");
}

TEST(GnomeDesktopBackgroundTest, AToolThatFailsOrIsMissingLeavesThePictureUnknownButReady) {
    application();
    FakeGsettings gsettings;
    // Only this key's get now fails while the others still answer; without the address there is no
    // picture to report.
    std::filesystem::remove(gsettings.folder / "picture-uri");
    GnomeDesktopBackground background(gsettings.program());
    ASSERT_TRUE(runUntil([&] { return background.isReady(); }));
    EXPECT_FALSE(background.current(1));

    // Here the program cannot even be started. Readiness still has to come, or whoever waits for
    // it would wait for good.
    GnomeDesktopBackground missing(QString::fromStdString((gsettings.folder / "absent").string()));
    ASSERT_TRUE(runUntil([&] { return missing.isReady(); }));
    EXPECT_FALSE(missing.current(1));
}

} // namespace
} // namespace fernlow::platform
