// Every prefix of every example equation file, and of its CR LF twin, run
// through the whole run sequence in memory: a file cut anywhere either fails
// with its reports and an untouched HEX file, or gives exactly the HEX file
// of that text, whatever line ends it uses. Meant to run under the
// sanitizers too (preset asan).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messages.h"
#include "run.h"
#include "streams.h"
#include "support/examples.h"
#include "support/expected_messages.h"
#include "support/files.h"
#include "support/line_ends.h"
#include "support/memory_streams.h"
#include "workarea.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::string hex;
    int hex_writes;
};

// One run of text. A dirty work area starts with every byte the entry
// routine does not set holding a pattern, so that a run depending on stale
// contents gives another outcome than on the zeroed static one.
Outcome run(const std::string& text, bool dirty) {
    static WorkArea work;
    static CheckStores stores;
    static streams::Capture<1 << 18> out;
    static streams::Capture<1 << 18> err;
    static streams::Hex hex;
    std::memset(&work, dirty ? 0xA5 : 0, sizeof work);
    initial_settings(work);
    work.line_length = 0;
    out.clear();
    err.clear();
    hex.clear();
    streams::Source source(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    platform::TextReader reader(source);
    platform::Console console{out, err};
    int status = run_sequence(work, stores, reader, hex, console);
    EXPECT_TRUE(out.complete() && err.complete());
    return {status, out.text(), err.text(), hex.bytes, hex.writes};
}

using files::read_bytes;
using line_ends::with_crlf;
using line_ends::with_lf;

// One example equation file and its text, LF line ends.
struct ExampleText {
    std::string name;
    std::string text;
};

// The example equation files, as the example tests list them. A file that
// is missing or empty is a failure: its one prefix, the empty text, would
// pass.
std::vector<ExampleText> example_texts() {
    std::vector<ExampleText> texts;
    for (const examples::ExampleFile& example : examples::example_files()) {
        std::string name = std::string(example.name) + ".equ";
        std::string text = with_lf(read_bytes(examples::examples_dir() / name));
        EXPECT_FALSE(text.empty()) << "examples/" << name << " is missing or empty";
        texts.push_back({name, text});
    }
    EXPECT_FALSE(texts.empty()) << "no examples listed";
    return texts;
}

void expect_clean_outcome(const Outcome& o) {
    if (o.status == EXIT_COMPLETE) {
        EXPECT_EQ(o.err, "");
        EXPECT_NE(o.out.find("      EPROM: "), std::string::npos);
        EXPECT_GE(o.hex.size(), 4941u);  // at least a whole 2716
        EXPECT_EQ(o.hex.substr(o.hex.size() - 13), ":00000001FF\r\n");
        return;
    }
    ASSERT_EQ(o.status, EXIT_STOPPED);
    bool reported = o.err.find(expected::REPORT_LINE) != std::string::npos ||
                    o.err.find(expected::EXEC_OVERFLOW) != std::string::npos;
    EXPECT_TRUE(reported) << o.err;
    const std::string& fatal = expected::FATAL;
    EXPECT_TRUE(o.err.size() >= fatal.size() && o.err.substr(o.err.size() - fatal.size()) == fatal);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.hex_writes, 0);
    EXPECT_EQ(o.hex, "");
}

TEST(Prefixes, EveryPrefixFailsCleanlyOrGivesItsOwnHex) {
    for (const ExampleText& example : example_texts()) {
        const std::string& text = example.text;
        for (std::size_t length = 0; length <= text.size(); ++length) {
            std::string prefix = text.substr(0, length);
            SCOPED_TRACE(example.name + " cut after " + std::to_string(length) + " bytes: \"" +
                         prefix + "\"");
            Outcome fresh = run(prefix, false);
            expect_clean_outcome(fresh);
            Outcome stale = run(prefix, true);
            EXPECT_EQ(stale.status, fresh.status);
            EXPECT_EQ(stale.err, fresh.err);
            EXPECT_EQ(stale.out, fresh.out);
            EXPECT_TRUE(stale.hex == fresh.hex) << "the HEX file depends on stale work-area bytes";
            if (::testing::Test::HasFailure()) return;  // one cut is enough to show a fault
        }
    }
}

TEST(Prefixes, CrLfTwinGivesTheSameHexAtEveryCut) {
    for (const ExampleText& example : example_texts()) {
        const std::string& lf = example.text;
        std::string crlf = with_crlf(lf);
        std::size_t pairs = 0;  // whole CR LF pairs in the twin's prefix
        for (std::size_t length = 0; length <= crlf.size(); ++length) {
            if (length >= 2 && crlf[length - 2] == '\r' && crlf[length - 1] == '\n') ++pairs;
            std::string prefix = crlf.substr(0, length);
            // A twin cut between CR and LF ends in a lone CR, which ends its
            // line as the LF does.
            std::string same_text = lf.substr(0, length - pairs);
            SCOPED_TRACE(example.name + " twin cut after " + std::to_string(length) + " bytes");
            Outcome twin = run(prefix, false);
            expect_clean_outcome(twin);
            Outcome plain = run(same_text, false);
            EXPECT_EQ(twin.status, plain.status);
            EXPECT_EQ(twin.err, plain.err);
            EXPECT_TRUE(twin.hex == plain.hex) << "the HEX files differ";
            bool lone_cr = length > 0 && crlf[length - 1] == '\r';
            // A title ended by the lone CR keeps that CR in the listing.
            if (!lone_cr) {
                EXPECT_EQ(twin.out, plain.out);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
