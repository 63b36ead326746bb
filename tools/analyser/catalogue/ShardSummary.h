#pragma once

#include "command/AnalyserOptions.h"

#include <istream>
#include <ostream>

/** --summary-from: rebuilds the catalogue summary from JSON Lines files that runs with
    --jsonl wrote, on this machine or others, without analysing anything. */
namespace ShardSummary
{
/** Reads the options' shards (a shard named "-" from in), prints the summary in text or,
    with --json, as {"summary": ...}, writes --summary-csv, and returns the exit status: 2 when
    a shard could not be read, a line was broken or a file had failed in its run; 3 when
    --check is given and some band of some file misses the required share. */
int run (const AnalyserOptions& options, std::istream& in, std::ostream& out, std::ostream& err);
} // namespace ShardSummary
