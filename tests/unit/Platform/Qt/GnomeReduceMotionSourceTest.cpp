/*
 * Checks how the desktop's animation setting becomes a reduced motion flag, first on printed text
 * and then with a shell script in place of gsettings. The script answers only when files appear in
 * its folder, so a test decides when the first answer and each monitor line come. Changes reach
 * the source through the event loop, so an application must exist and runUntil() must pump it
 * before the flag moves.
 */
#include "Platform/Qt/GnomeReduceMotionSource.h"

#include "unit/Platform/DBus/PrivateBus.h"
#include "unit/Platform/TemporaryFolder.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fernlow::platform {
namespace {

TEST(GnomeReduceMotionSource, ReadsWhatGsettingsPrints) {
    struct Case {
        const char* printed;
        std::optional<bool> reduced;
    };
    // The sense is inverted: animations off means motion reduced. Both the bare value and the
    // "key: value" form are accepted, with blanks around them; other text gives no value rather
    // than false.
    const Case cases[] = {
        {"false\n", true},
        {"true\n", false},
        {"enable-animations: false\n", true},
        {"enable-animations: true", false},
        {"  false  ", true},
        {"No such key “enable-animations”\n", std::nullopt},
        {"gtk-theme: 'Adwaita'\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GnomeReduceMotionSource::reducedBy(c.printed), c.reduced) << c.printed;
}

// A gsettings of the test's own whose "get" answers only once the test lets it, and whose "monitor" prints a line
// each time the test asks it to.
struct SlowGsettings {
    // "get" polls for the answer file and then prints the value file. "monitor" polls for the tell
    // file, removes it and only then prints a line, so one request gives one line.
    SlowGsettings() {
        tool = folder / "gsettings";
        std::ofstream(tool) << "#!/bin/sh\n"
                               "dir=$(dirname \"$0\")\n"
                               "case \"$1\" in\n"
                               "get) while [ ! -e \"$dir/answer\" ]; do sleep 0.02; done; cat \"$dir/value\" ;;\n"
                               "monitor) while :; do\n"
                               "  if [ -e \"$dir/tell\" ]; then rm \"$dir/tell\"; echo \"enable-animations: $(cat \"$dir/value\")\"; fi\n"
                               "  sleep 0.02; done ;;\n"
                               "esac\n";
        ::chmod(tool.c_str(), 0755);
        set("false");
    }
    void set(const char* value) { std::ofstream(folder / "value") << value << "\n"; }
    void answer() { std::ofstream(folder / "answer") << "\n"; }
    // The rename makes the request appear in one step under the name the script looks for.
    void tell() {
        std::ofstream(folder / "tell.new") << "\n";
        std::filesystem::rename(folder / "tell.new", folder / "tell");
    }
    QString program() const { return QString::fromStdString(tool.string()); }

    testing::TemporaryFolder folder;
    std::filesystem::path tool;
};

TEST(GnomeReduceMotionSource, NeverWaitsForGsettingsAndTellsWhenItsAnswerComes) {
    testing::busApplication();
    SlowGsettings gsettings;
    GnomeReduceMotionSource source(gsettings.program());
    int changes = 0;
    source.watch([&] { ++changes; });
    // gsettings has not answered: nothing waited for it, and motion is not reduced meanwhile.
    EXPECT_FALSE(source.reduced());
    // Tells "no answer yet" apart from a real answer of not reduced, which reduced() alone cannot
    // show.
    EXPECT_FALSE(source.answered());
    gsettings.answer();
    // The script's value is "false", so the first answer turns the flag on and counts as the first
    // change.
    ASSERT_TRUE(testing::runUntil([&] { return changes == 1; }));
    EXPECT_TRUE(source.reduced());
    EXPECT_TRUE(source.answered());

    // The monitor's lines carry the new value; a line with the same value tells nothing.
    gsettings.set("true");
    // The value has to be written before this, because the script reads it when it sees the
    // request.
    gsettings.tell();
    ASSERT_TRUE(testing::runUntil([&] { return changes == 2; }));
    EXPECT_FALSE(source.reduced());
    gsettings.tell();
    // The file goes before the line is printed, so its absence shows only that the request was
    // taken. The event rounds after it handle output that comes in later.
    ASSERT_TRUE(testing::runUntil([&] { return !std::filesystem::exists(gsettings.folder / "tell"); }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(changes, 2);
}

TEST(GnomeReduceMotionSource, AMissingToolLeavesMotionAsItIs) {
    testing::busApplication();
    testing::TemporaryFolder folder;
    GnomeReduceMotionSource source(QString::fromStdString((folder / "no-gsettings").string()));
    source.watch([] {});
    // A program that cannot start still counts as answered, and the flag keeps its default of not
    // reduced.
    ASSERT_TRUE(testing::runUntil([&] { return source.answered(); }));
    EXPECT_FALSE(source.reduced());
}

} // namespace
} // namespace fernlow::platform
