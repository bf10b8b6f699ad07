// Decompile mode: a dump decompiled, written out, noted on and proven by its round trip.
#include "decompile_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bits.h"
#include "checksum.h"
#include "equation_search.h"
#include "equation_text.h"
#include "evaluate.h"
#include "gal_fit.h"
#include "messages.h"
#include "minimize.h"
#include "pla.h"
#include "shared_cover.h"
#include "translate.h"
#include "verify.h"
#include "warnings.h"
#include "workarea.h"

namespace decompile_mode {

using equation_search::TruthTable;

namespace {

// What the classic execution buffer holds: indices 1 to 1495, EXEC_END
// behind them. Decompiling writes every file within it, a --chip part's too.
constexpr unsigned FILE_TOKENS = EXEC_LAST_INDEX - 1u;
// Each statement's output, '=' and end.
constexpr unsigned STATEMENT_TOKENS = 3;

// The dump decompiled, read as its part, and what is asked of it.
struct ChipDump {
    const std::uint8_t* bytes;  // part.bytes of them
    const ChipPart& part;
    const DecompileRequest& request;
    const Text* instead;  // the text to prove in place of the one found, or nullptr
};

struct DumpOutput {
    unsigned number;
    TruthTable table;
    equation_search::Facts facts;
    equation_search::FoundEquation found;  // not searched for the PLA
    bool written;                          // it gets an equation: it is not 1 everywhere
    unsigned tokens;                       // its statement's, measured where it fits
};

unsigned word_bytes(const ChipPart& p) { return p.width / 8u; }

// The type line of a part with a classic type's image ("/2764" for a
// 27C64), else nullptr.
const char* type_line(const ChipPart& p) {
    const EpromType* type = chip_classic_type(p);
    return type != nullptr ? type->text : nullptr;
}

// Tag: CHIPS. The part a dump of each size is read as, smallest first.
constexpr const char* PART_OF_SIZE[] = {"2716",   "2732",   "2764",   "27128",  "27256",
                                        "27C512", "27C010", "27C020", "27C040", "27C080"};

std::vector<DumpOutput> outputs_of(const ChipDump& d) {
    std::vector<DumpOutput> outputs;
    for (unsigned o = 0; o < d.part.width; ++o) {
        DumpOutput out;
        out.number = o;
        out.table = equation_search::output_table(d.bytes, d.part.inputs, word_bytes(d.part), o);
        out.facts = equation_search::facts_of(out.table, d.part.inputs);
        out.written = !(out.facts.constant && out.facts.value);
        out.tokens = 0;
        outputs.push_back(std::move(out));
    }
    return outputs;
}

// ---- Notes ---------------------------------------------------------------------------------

Text num(unsigned long long value) { return Text().number(value); }

Text hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

Text size_text(std::uint32_t bytes) {
    if (bytes >= 1024 && bytes % 1024 == 0) return num(bytes / 1024) + " KiB";
    return num(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// "A3, A7, A11..A14": runs of three or more inputs as a range.
Text input_list(std::uint32_t inputs) {
    Text text;
    for (unsigned i = 0; i < 32; ++i) {
        if ((inputs >> i & 1u) == 0) continue;
        unsigned end = i;
        while (end + 1 < 32 && (inputs >> (end + 1) & 1u) != 0) ++end;
        auto name = [](unsigned n) { return "A" + num(n); };
        if (!text.empty()) text += ", ";
        if (end >= i + 2) {
            text += name(i) + ".." + name(end);
        } else {
            text += name(i);
            if (end == i + 1) text += ", " + name(end);
        }
        i = end;
    }
    return text;
}

// The smallest part of PART_OF_SIZE that holds the bytes, or nullptr.
const ChipPart* smallest_part_holding(unsigned long long bytes) {
    for (const char* name : PART_OF_SIZE) {
        const ChipPart* p = find_chip(name);
        if (p != nullptr && p->bytes >= bytes) return p;
    }
    return nullptr;
}

// The smallest part of the same width that holds the bytes, when it is
// smaller than the part read; nullptr when there is none.
const char* smaller_part(std::uint32_t bytes, const ChipPart& part) {
    const ChipPart* best = nullptr;
    if (part.width == 8) {
        best = smallest_part_holding(bytes);
    } else {
        for (const ChipPart& p : CHIP_PARTS) {
            if (p.width == part.width && p.bytes >= bytes &&
                (best == nullptr || p.bytes < best->bytes))
                best = &p;
        }
    }
    return best != nullptr && best->bytes < part.bytes ? best->name : nullptr;
}

// The address lines no output depends on, and what follows: above the
// highest line in use the image repeats.
Text unused_note(std::uint32_t unused, const ChipPart& part) {
    const std::uint32_t all = (std::uint32_t{1} << part.inputs) - 1;
    unsigned used_top = part.inputs;  // the lines from used_top up are unused
    while (used_top > 0 && (unused >> (used_top - 1) & 1u) != 0) --used_top;
    const Text names = input_list(unused);
    const bool many = bits::popcount(unused) > 1;
    Text text = names + (many ? " are unused" : " is unused");
    if (used_top == part.inputs || (unused & ~all) != 0) {
        return text + ": no output depends on " + (many ? "them" : "it");
    }
    const std::uint32_t repeat = (std::uint32_t{1} << used_top) * word_bytes(part);
    const std::uint32_t top_run = all & ~((std::uint32_t{1} << used_top) - 1);
    if (unused != top_run) {
        text += ": no output depends on them; above A" + num(used_top - 1) + " the";
    } else {
        text += ": the";
    }
    text += " image repeats every " + size_text(repeat);
    if (const char* smaller = smaller_part(repeat, part))
        text += Text("; a ") + smaller + " holds it";
    return text;
}

bool every_byte_is(const ChipDump& d, std::uint8_t value) {
    for (std::uint32_t a = 0; a < d.part.bytes; ++a) {
        if (d.bytes[a] != value) return false;
    }
    return true;
}

// The outputs that are constant: those that are 1, then those that are 0,
// each list in one note.
void constant_notes(const std::vector<DumpOutput>& outputs, std::vector<Text>& notes) {
    Text ones, zeros;
    unsigned one_count = 0, zero_count = 0;
    for (const DumpOutput& o : outputs) {
        if (!o.facts.constant) continue;
        Text& list = o.facts.value ? ones : zeros;
        ++(o.facts.value ? one_count : zero_count);
        list += (list.empty() ? "O" : ", O") + num(o.number);
    }
    if (one_count > 0) {
        notes.push_back(ones + (one_count > 1 ? " are" : " is") + " 1 at every address: " +
                        (one_count > 1 ? "they need" : "it needs") + " no equation");
    }
    if (zero_count > 0)
        notes.push_back(zeros + (zero_count > 1 ? " are" : " is") + " 0 at every address");
}

// Each output that is not constant and equals an output before it:
// "O9 is O1", the first of them named.
void same_output_notes(const std::vector<DumpOutput>& outputs, std::vector<Text>& notes) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].facts.constant) continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[j].table != outputs[i].table) continue;
            notes.push_back("O" + num(outputs[i].number) + " is O" + num(outputs[j].number));
            break;
        }
    }
}

std::vector<Text> chip_notes(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    if (every_byte_is(d, 0xFF)) return {"every byte is 0xFF: the chip looks erased"};
    if (every_byte_is(d, 0x00)) return {"every byte is 0x00: every output is 0 at every address"};
    std::vector<Text> notes;
    std::uint32_t used = 0;
    for (const DumpOutput& o : outputs) used |= o.facts.support;
    const std::uint32_t unused = ((std::uint32_t{1} << d.part.inputs) - 1) & ~used;
    if (used != 0 && unused != 0) notes.push_back(unused_note(unused, d.part));
    constant_notes(outputs, notes);
    for (const DumpOutput& o : outputs) {
        if (!o.facts.literal) continue;
        notes.push_back("O" + num(o.number) + " equals " + (o.facts.positive ? "A" : "!A") +
                        num(o.facts.input));
    }
    same_output_notes(outputs, notes);
    return notes;
}

bool put_notes(const std::vector<Text>& notes, const ChipDump& d, platform::OutSink& err) {
    bool written = true;
    for (const Text& n : notes) {
        if (d.request.diag == DiagStyle::GNU) {
            written = put_file_diagnostic(err, d.request.dump_name, "note", n.c_str(),
                                          FileName::PRINTABLE) &&
                      written;
        } else {
            written = platform::put_text(err, ("  Note: " + n + "\n").c_str()) && written;
        }
    }
    return written;
}

// ---- The text ------------------------------------------------------------------------------

// The dump's name in printable ASCII, its start cut off where the line
// would not fit.
Text printable_name(const char* name, std::size_t room) {
    Text text;
    for (const char* c = name; *c != '\0'; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        text += b >= 0x20 && b < 0x7F ? *c : '?';
    }
    if (text.size() <= room) return text;
    return "..." + text.from(text.size() - (room - 3));
}

// Where a HEX dump's records end below the part: "The dump's records end
// at 0x06FF; 0x0700..0x07FF read 0xFF".
Text records_end_line(const ChipDump& d) {
    const int digits = d.part.bytes > 0x10000u ? 5 : 4;
    const std::uint32_t end = d.request.records_end;
    const Text rest = hex(end, digits) + ".." + hex(d.part.bytes - 1u, digits) + " read 0xFF";
    if (end == 0) return "The dump's records give no byte; " + rest;
    return "The dump's records end at " + hex(end - 1u, digits) + "; " + rest;
}

std::vector<Text> header_lines(const ChipDump& d, bool proven) {
    const Text from = "From the dump ";
    std::vector<Text> lines;
    // Each a comment line of the equation file: "; " and at most 77 more.
    lines.push_back(from + printable_name(d.request.dump_name,
                                          equation_text::LINE_CHARACTERS - 2 - from.size()));
    lines.push_back(num(d.part.bytes) + " bytes, CRC-32 " + hex(crc32(d.bytes, d.part.bytes), 8));
    if (d.request.ends_short) lines.push_back(records_end_line(d));
    Text chip = Text("Chip: ") + d.part.name;
    if (proven) chip += ", compiles to the same " + num(d.part.bytes) + " bytes";
    lines.push_back(chip);
    return lines;
}

// The type line, or the line that says how to compile the text.
Text type_text(const ChipDump& d) {
    const char* type = type_line(d.part);
    return type != nullptr ? Text(type) + "\n"
                           : Text("; compile with --chip=") + d.part.name + "\n";
}

// The type line and the equations that fit.
Text body(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    Text text = type_text(d);
    for (const DumpOutput& o : outputs) {
        if (o.written && o.found.fits) text += o.found.line + "\n";
    }
    return text;
}

// The comment lines, then the text.
bool write_file(platform::OutSink& out, const ChipDump& d, bool proven, const Text& rest) {
    Text text;
    for (const Text& line : header_lines(d, proven)) text += "; " + line + "\n";
    text += rest;
    return out.write(text.c_str(), text.size());
}

// An output's line: an equation too long for a line can take megabytes, and
// is made only when it is written.
bool write_line(platform::OutSink& out, const DumpOutput& o) {
    if (!o.written) return true;
    const Text text =
        (o.found.fits ? o.found.line : equation_search::flat_line(o.found, o.number)) + "\n";
    return out.write(text.c_str(), text.size());
}

// ---- The proof -----------------------------------------------------------------------------

// Translates text in work as the text says it is to be compiled, with
// its type line or with --chip, and computes its image; true when that went
// without a message and the part is the one read.
bool image_of(WorkArea& work, const Text& text, const ChipPart& part,
              TranslationObserver* observer) {
    const ChipPart* chip = type_line(part) != nullptr ? nullptr : &part;
    if (!measure(work, text, chip, observer).translated) return false;
    if (work.eprom_size != part.bytes) return false;
    platform::NullSink quiet;
    return compute_rom_image(work, quiet);
}

// The whole text gives the dump back, byte for byte, and no warning.
bool whole_round_trip(const ChipDump& d, const Text& text) {
    auto work = std::make_unique<WorkArea>();
    StatementCollector statements;
    if (!image_of(*work, text, d.part, &statements)) return false;
    if (std::memcmp(work->rom_image, d.bytes, d.part.bytes) != 0) return false;
    // The warnings read the runs of the classic types only; a larger
    // part's text is warning-free by the way it is written (equation_text.h).
    if (type_line(d.part) == nullptr) return true;
    platform::NullSink quiet;
    auto store = std::make_unique<WarningStore>();
    WarningTotals totals =
        report_warnings(*work, *store, statements, d.request.dump_name, DiagStyle::PLAIN, quiet);
    return totals.complete && totals.warnings == 0;
}

// An output on its own: its equation's image where it fits, its cover
// where not.
bool output_right(const ChipDump& d, const DumpOutput& o, WorkArea& work) {
    const ChipPart& p = d.part;
    TruthTable got;
    if (o.found.fits) {
        if (!image_of(work, type_text(d) + o.found.line + "\n", p, nullptr)) return false;
        got = equation_search::output_table(work.rom_image, p.inputs, word_bytes(p), o.number);
    } else {
        const equation_text::Form& f = o.found.forms[o.found.form];
        got = equation_search::cover_table(f.products, p.inputs);
        if (f.kind == equation_text::FormKind::NOT_SUM)
            bits::complement(got.data(), got.size(), bits::valid_bits(p.inputs), got.data());
    }
    return got == o.table;
}

bool each_output_right(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    auto work = std::make_unique<WorkArea>();
    return std::all_of(outputs.begin(), outputs.end(), [&](const DumpOutput& o) {
        return !o.written || output_right(d, o, *work);
    });
}

// ---- The two outputs of the mode -----------------------------------------------------------------

// Searches the output's equation and counts its statement's tokens: the
// translator's own count where the line fits.
void search_output(const ChipDump& d, DumpOutput& o, WorkArea& scratch) {
    o.found = equation_search::search_equation(o.table, d.part.inputs, o.number);
    o.tokens = o.found.tokens + STATEMENT_TOKENS;
    if (!o.found.fits) return;
    const ChipPart* chip = type_line(d.part) != nullptr ? nullptr : &d.part;
    const Measured m = measure(scratch, o.found.line + "\n", chip);
    if (m.translated) o.tokens = m.tokens;
}

// The 16-bit part of a bytewide part's size, or nullptr.
const ChipPart* word_part_of(const ChipPart& part) {
    if (part.width != 8) return nullptr;
    for (const ChipPart& p : CHIP_PARTS) {
        if (p.width == 16 && p.bytes == part.bytes) return &p;
    }
    return nullptr;
}

// Whether a bytewide reading looks like a 16-bit part's words: some output
// depends on A0, and of the address lines from A1 up its even bytes depend
// on one that its odd bytes do not, and its odd bytes on one that its even
// bytes do not, as two unrelated outputs of a word do (the low byte's and
// the high byte's). Noise has both halves on every line, and one bit gone
// wrong in a bytewide image puts one half on every line.
bool looks_like_words(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    const unsigned word_inputs = d.part.inputs - 1;
    auto half = [&](unsigned output) {
        const TruthTable t = equation_search::output_table(d.bytes, word_inputs, 2, output);
        return equation_search::facts_of(t, word_inputs).support;
    };
    return std::any_of(outputs.begin(), outputs.end(), [&](const DumpOutput& o) {
        if (o.facts.constant || (o.facts.support & 1u) == 0) return false;
        const std::uint32_t even = half(o.number), odd = half(o.number + 8);
        return (even & ~odd) != 0 && (odd & ~even) != 0;
    });
}

// For a dump read by its size whose equations do not fit: the 16-bit part
// of its size where its bytes look like words.
void words_note(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                std::vector<Text>& notes) {
    const ChipPart* words = d.request.by_size ? word_part_of(d.part) : nullptr;
    if (words == nullptr || !looks_like_words(d, outputs)) return;
    notes.push_back(Text("the even and odd bytes look like the halves of 16-bit words: try "
                         "--chip=") +
                    words->name);
}

Text too_long_note(const DumpOutput& o) {
    return "O" + num(o.number) + " needs " + num(o.found.needed_chars) +
           " characters; an equation line holds " + num(equation_text::LINE_CHARACTERS);
}

// The equation file written as the outputs come, from the first equation
// that does not fit: the text can no longer be proven whole, so each
// output is checked on its own and its forms let go once its line is out
// (a chip of noise has hundreds of thousands of products an output).
struct StreamedFile {
    const ChipDump& dump;
    platform::OutSink& out;
    WorkArea& scratch;
    bool started = false;
    bool right = true;  // every output written gives the dump's bits back

    // Writes the comment lines, the type line and the outputs before
    // `first`, searched already.
    void start(const std::vector<DumpOutput>& outputs, std::size_t first) {
        started = true;
        write_file(out, dump, false, type_text(dump));
        for (std::size_t j = 0; j < first; ++j) {
            if (outputs[j].written && !output_right(dump, outputs[j], scratch)) right = false;
            write_line(out, outputs[j]);
        }
    }
    void add(DumpOutput& o) {
        right = output_right(dump, o, scratch) && right;
        write_line(out, o);
        o.found.forms = equation_text::Forms();
    }
};

// The file that waited for the proof, every equation searched (or the text
// given instead): proven whole where every one fits and the file holds their
// tokens, else each output checked on its own; then written. Returns whether it gives the dump back.
bool write_whole(const ChipDump& d, const std::vector<DumpOutput>& outputs, platform::OutSink& out,
                 DecompileOutcome& outcome) {
    const Text text = d.instead != nullptr ? *d.instead : body(d, outputs);
    outcome.proven = outcome.fits && whole_round_trip(d, text);
    const bool right = outcome.proven || (!outcome.fits && each_output_right(d, outputs));
    write_file(out, d, outcome.proven, text);
    return right;
}

// The equations, an output at a time. While every one fits the file may
// yet be proven, so it waits for the proof; from the first that does not
// fit it cannot be, and it is streamed.
DecompileOutcome equations(const ChipDump& d, std::vector<DumpOutput>& outputs,
                           platform::Console& console, std::vector<Text>& notes) {
    DecompileOutcome outcome{EXIT_STOPPED, &d.part, false, true, 0};
    auto scratch = std::make_unique<WorkArea>();
    StreamedFile file{d, console.out, *scratch};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        DumpOutput& o = outputs[i];
        if (!o.written) continue;
        search_output(d, o, *scratch);
        outcome.tokens += o.tokens;
        if (!o.found.fits) {
            outcome.fits = false;
            notes.push_back(too_long_note(o));
            if (!file.started) file.start(outputs, i);
        }
        if (file.started) file.add(o);
    }
    if (outcome.tokens > FILE_TOKENS) {
        outcome.fits = false;
        notes.push_back("the equations need " + num(outcome.tokens) + " tokens; one file holds " +
                        num(FILE_TOKENS));
    }
    if (!outcome.fits) words_note(d, outputs, notes);
    const bool right = file.started ? file.right : write_whole(d, outputs, console.out, outcome);
    put_notes(notes, d, console.err);
    if (!right)
        return DecompileOutcome{stop_with(console.err, framed::DECOMPILE_FAULT), &d.part, false,
                                outcome.fits, outcome.tokens};
    if (outcome.proven) outcome.status = EXIT_COMPLETE;
    return outcome;
}

// The notes after a PLA, and the status: a cover that does not give its
// output back is a fault of the tool.
DecompileOutcome pla_written(const ChipDump& d, platform::Console& console,
                             const std::vector<Text>& notes, bool right) {
    put_notes(notes, d, console.err);
    if (!right)
        return DecompileOutcome{stop_with(console.err, framed::DECOMPILE_FAULT), &d.part, false,
                                true, 0};
    return DecompileOutcome{EXIT_COMPLETE, &d.part, true, true, 0};
}

// --pla: each output in its cheaper polarity, its products in a comment, and
// the GAL cells they fit in the notes.
DecompileOutcome covers(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                        platform::Console& console, std::vector<Text>& notes) {
    std::vector<minimize::Cover> all;
    std::vector<unsigned char> complemented;
    std::vector<Text> lines = header_lines(d, false);
    std::vector<gal_fit::Counted> counted;
    bool right = true;
    for (const DumpOutput& o : outputs) {
        gal_fit::OutputCover c =
            gal_fit::cheaper_polarity(minimize::TableView{o.table.data(), d.part.inputs});
        TruthTable table = equation_search::cover_table(c.cover, d.part.inputs);
        if (c.complemented) {
            bits::complement(table.data(), table.size(), bits::valid_bits(d.part.inputs),
                             table.data());
        }
        right = right && table == o.table;
        lines.push_back(gal_fit::cover_comment(o.number, c));
        if (!o.facts.constant) counted.push_back(gal_fit::Counted{o.number, c.cover.size()});
        complemented.push_back(c.complemented ? 1 : 0);
        all.push_back(std::move(c.cover));
    }
    pla::write_pla(console.out, std::move(all), d.part.inputs, lines, complemented);
    for (Text& n : gal_fit::fit_notes(counted)) notes.push_back(std::move(n));
    return pla_written(d, console, notes, right);
}

// --pla-shared: one cover of all outputs, its products shared.
DecompileOutcome shared_covers(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                               platform::Console& console, const std::vector<Text>& notes) {
    std::vector<const std::uint64_t*> tables;
    for (const DumpOutput& o : outputs) tables.push_back(o.table.data());
    shared_cover::SharedCover found = shared_cover::shared_cover(tables, d.part.inputs);
    std::vector<minimize::Cover>& all = found.covers;
    bool right = true;
    for (std::size_t o = 0; o < all.size(); ++o)
        right = right && equation_search::cover_table(all[o], d.part.inputs) == outputs[o].table;
    std::vector<Text> lines = header_lines(d, false);
    lines.push_back(num(shared_cover::distinct_products(all)) +
                    " products shared among the outputs, whose own covers take " +
                    num(found.own_products));
    pla::write_pla(console.out, std::move(all), d.part.inputs, lines);
    return pla_written(d, console, notes, right);
}

}  // namespace

DecompileOutcome decompile_dump(const std::uint8_t* dump, const DecompileRequest& request,
                                platform::Console& console, const Text* instead) {
    const ChipDump d{dump, *request.part, request, instead};
    std::vector<DumpOutput> outputs = outputs_of(d);
    std::vector<Text> notes = chip_notes(d, outputs);
    DecompileOutcome outcome = request.pla_shared ? shared_covers(d, outputs, console, notes)
                               : request.pla      ? covers(d, outputs, console, notes)
                                                  : equations(d, outputs, console, notes);
    // Status 0 says the text was delivered, as it says of the listing.
    if (!console.out.flush() && outcome.status == EXIT_COMPLETE) {
        outcome.status = stop_with(console.err, framed::DECOMPILED_NOT_WRITTEN);
    }
    return outcome;
}

Measured measure(WorkArea& scratch, const Text& text, const ChipPart* part,
                 TranslationObserver* observer) {
    initial_settings(scratch);
    if (part != nullptr) choose_chip(scratch, *part);
    platform::MemorySource source(text.c_str(), text.size());
    platform::TextReader reader(source);
    platform::NullSink out, err;
    platform::Console console{out, err};
    int status = translate_equations(scratch, reader, console, observer);
    bool translated = status == TRANSLATED && scratch.error_flags == 0 && err.written() == 0;
    return Measured{translated, static_cast<unsigned>(scratch.exec_index - 1u)};
}

const ChipPart* part_of_size(unsigned long long bytes) {
    for (const char* name : PART_OF_SIZE) {
        const ChipPart* p = find_chip(name);
        if (p != nullptr && p->bytes == bytes) return p;
    }
    return nullptr;
}

namespace {

// A dump read whole: its bytes from address 0, and its size (a binary
// dump's length, a HEX dump's highest address + 1).
struct DumpContents {
    const std::uint8_t* bytes;
    unsigned long long size;
};

int stop_with_text(platform::OutSink& err, const Text& text) {
    return stop_framed(err, "", text.c_str(), "");
}

}  // namespace

DecompileOutcome run_decompile(platform::ByteSource& dump, const DecompileRequest& request,
                               platform::Console& console) {
    auto not_read = [](int status) { return DecompileOutcome{status, nullptr, false, false, 0}; };
    // Room for the largest part; a HEX dump's holes and what lies beyond the
    // dump read 0xFF, as an erased chip does.
    std::vector<std::uint8_t> bytes(DUMP_CAPACITY, ERASED);
    // The reader's store is held only while the dump is read.
    DumpRead read = read_dump(*std::make_unique<DumpStore>(), dump, request.dump_name, bytes.data(),
                              bytes.size(), console.err);
    if (!read.read) return not_read(fatal_stop(console.err));
    const DumpContents contents{bytes.data(), read.size};
    // A HEX dump may leave out its trailing erased records: it falls short
    // of its part. A binary dump is its part's size exactly.
    const bool may_end_short = read.format == DumpFormat::INTEL_HEX;
    const Text holds =
        framed::DUMP_HOLDS + num(contents.size) + (contents.size == 1 ? " byte" : " bytes");
    const ChipPart* part = request.part;
    if (part != nullptr &&
        (part->bytes < contents.size || (part->bytes != contents.size && !may_end_short))) {
        return not_read(stop_with_text(
            console.err, holds + "; a " + part->name + " holds " + num(part->bytes) + "."));
    }
    if (part == nullptr) {
        part = may_end_short && contents.size > 0 ? smallest_part_holding(contents.size)
                                                  : part_of_size(contents.size);
    }
    if (part == nullptr)
        return not_read(stop_with_text(console.err, holds + framed::DUMP_OF_NO_PART));
    DecompileRequest as_part{request.dump_name, part, request.pla, request.diag,
                             request.part == nullptr};
    as_part.pla_shared = request.pla_shared;
    if (contents.size < part->bytes) {
        as_part.ends_short = true;
        as_part.records_end = static_cast<std::uint32_t>(contents.size);
    }
    return decompile_dump(contents.bytes, as_part, console);
}

}  // namespace decompile_mode
