/*
 * Turns the arguments into options and sends the run down one of its paths. A usage error ends it
 * first, then --help, then --version; after that, shards are merged or an analysis session runs.
 * The chosen path's status is returned unchanged.
 */
#include "command/AnalyserApp.h"

#include "catalogue/ShardSummary.h"
#include "command/AnalyserOptions.h"
#include "command/AnalysisSession.h"

namespace AnalyserApp
{
int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const auto parsed = AnalyserOptions::parse (arguments);

    if (! parsed.succeeded())
    {
        err << programName << ": " << parsed.error.toStdString() << "\n";
        return usageError;
    }

    const auto& options = parsed.options;

    if (options.help)
    {
        out << AnalyserOptions::usage().toStdString();
        return success;
    }

    if (options.version)
    {
        out << programName << " " << JucePlugin_VersionString << "\n";
        return success;
    }

    if (options.summarisesShards())
        return ShardSummary::run (options, in, out, err);

    return AnalysisSession (options, in, out, err).run (errIsTerminal && ! options.quiet);
}
} // namespace AnalyserApp
