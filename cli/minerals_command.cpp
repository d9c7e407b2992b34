/*
 * Lists the records of a mineral file as JSON or as a text table. RunMineralsCommand reads all
 * records into a MineralTable first and prints only after the read has succeeded, so a damaged
 * read gives an error and no partial list. Both outputs walk the same slots in the same order.
 */
#include "cli/minerals_command.h"

#include <array>
#include <memory>
#include <ostream>

#include "cli/common_options.h"
#include "cli/json_writer.h"
#include "cli/text_table.h"
#include "files/display_text.h"
#include "files/mineral_file.h"
#include "files/text_reader.h"
#include "model/read_number.h"

namespace lemvo {

namespace {

constexpr std::array<OptionDefinition, 1> kMineralsOptions{{kJsonOption}};

}  // namespace

// Between 0 and 1 operands: without one, the default file name is used.
const CommandDefinition kMineralsCommand{"minerals",       "minerals [FILE] [--json]", 0, 1,
                                         kMineralsOptions, RunMineralsCommand};

int RunMineralsCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    const std::string path = args.operands.empty() ? kMineralFileName : args.operands[0];
    // The dialog reads a missing list silently as no records; here it is an error,
    // so an empty listing always means an empty file.
    TextReader reader = TextReader::OpenFile(path);
    if (!reader.opened()) {
        return ReportReadFailure(err, "mineral list", path, reader);
    }
    // Kept on the heap, so the table's size does not weigh on the stack.
    auto minerals = std::make_unique<MineralTable>();
    const int count = ReadMineralRecords(reader, *minerals);
    // A read that breaks off still returns a count, so the reader's own state decides whether the
    // records can be used.
    if (reader.readFailed()) {
        return ReportReadFailure(err, "mineral list", path, reader);
    }

    if (args.Has("--json")) {
        JsonWriter json(out);
        json.BeginObject();
        json.FileNameMember("file", path);
        json.Member("count", count);
        json.Key("records");
        json.BeginArray();
        // Slots count from 1 and `count` is the last one used, so the loop includes it; slot 0 is
        // not listed. With a count of 0 the array stays empty.
        for (int slot = 1; slot <= count; ++slot) {
            const MineralEntry& entry = minerals->slot[static_cast<std::size_t>(slot)];
            json.BeginObject();
            json.Member("slot", slot);
            // Name and text go to the JSON writer without ToDisplayText, since its quoting escapes
            // stray bytes itself.
            json.Member("name", entry.Name);
            json.Member("dspacing_text", entry.DSpacingText);
            // The number the d-spacing edit reads from the text.
            json.Member("dspacing", ReadFieldNumber(entry.DSpacingText));
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        out << '\n';
        return kExitOk;
    }

    TextTable table;
    table.AddColumn("Slot", TextTable::Align::kRight);
    table.AddColumn("Name", TextTable::Align::kLeft);
    table.AddColumn("d-spacing (Å)", TextTable::Align::kLeft);
    for (int slot = 1; slot <= count; ++slot) {
        const MineralEntry& entry = minerals->slot[static_cast<std::size_t>(slot)];
        // The d-spacing is shown as the text in the record and not as a parsed number, hence the
        // left-aligned column.
        table.AddRow(
            {std::to_string(slot), ToDisplayText(entry.Name), ToDisplayText(entry.DSpacingText)});
    }
    table.Write(out);
    return kExitOk;
}

}  // namespace lemvo
