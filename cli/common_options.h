/*
 * Holds constant option entries: the option's name, whether it takes a value, the placeholder for
 * that value, and the help text. An option that takes none has false and an empty placeholder.
 */
#pragma once

#include "cli/arguments.h"

namespace lemvo {

// The options several subcommands share, each defined once with its help
// line; a command's own table lists them beside its own options.
inline constexpr OptionDefinition kOrdersOption{
    "--orders", true, "1,2,5|all", "use these orders (1 to 8) instead of those the file selects"};
// The two spacings are separate options, so a command line can replace one and leave the other as
// the file gives it.
inline constexpr OptionDefinition kD1Option{"--d1", true, "X", "D1 in Å (instead of the file's)"};
inline constexpr OptionDefinition kD2Option{"--d2", true, "Y", "D2 in Å (instead of the file's)"};
inline constexpr OptionDefinition kJsonOption{
    "--json", false, {}, "print one JSON object instead of the tables"};
// The default named here is only help text; no value is set by this entry.
inline constexpr OptionDefinition kWavelengthOption{
    "--wavelength", true, "L|Cu|Co|Fe|Cr|Mo",
    "wavelength in Å or an anode's K-alpha mean (default Cu 1.541838)"};
inline constexpr OptionDefinition kWeightedOption{
    "--weighted", false, {}, "weigh the fit by the breadths' standard errors"};
inline constexpr OptionDefinition kTableOption{
    "--table", true, "csv|text", "print the per-order table and the statistics as CSV or text"};
inline constexpr OptionDefinition kInstrumentOption{
    "--instrument", true, "FILE.instrument",
    "correct the breadths for the instrument profile in FILE"};
inline constexpr OptionDefinition kInstrumentBreadthOption{
    "--instrument-breadth", true, "B",
    "correct the breadths for a constant instrument breadth B (°2θ)"};
// Scans count from 1 in what the user types, so the first scan is 1, not 0.
inline constexpr OptionDefinition kBlockOption{
    "--block", true, "N", "pick scan N of a file with several, counted from 1"};

}  // namespace lemvo
