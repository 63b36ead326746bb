/*
 * Builds the catalogue page in two phases. While files arrive, add gives each full object to the
 * overview, notes its error if it has one, and hands a reduced copy to the spool, which holds just
 * a small entry per line in memory. finish then closes the spool, which puts the entries in page
 * order, and writePage sends out the head and the overview, reads the lines back one by one as
 * table rows, and ends with the pager and the script. Row ids come from the sorted positions, so
 * nothing may be added after finish.
 */
#include "catalogue/HtmlReport.h"

#include "catalogue/HtmlAssets.h"
#include "catalogue/HtmlCatalogueTable.h"
#include "catalogue/HtmlText.h"
#include "command/OutputFiles.h"
#include "text/TextUtf8.h"

#include <algorithm>
#include <unordered_map>

namespace
{
using JsonText::Value;

/** What a row needs of a file's object: the reference's own statistics and the verdicts'
    sentences stay out of the spool. */
Value rowObject (const Value& object, const juce::String& pictureHref)
{
    auto reduced = object;
    reduced.erase ("pictureHref"); // only ever the one this run wrote, never a shard's

    // A failed file's object may lack these parts, so each level is checked for presence and type
    // before it is entered. A part with an unexpected shape is passed on as it came.
    if (auto reference = reduced.find ("reference"); reference != reduced.end() && reference->is_object())
        reference->erase ("stats");

    if (auto stats = reduced.find ("stats"); stats != reduced.end() && stats->is_object())
        if (auto bands = stats->find ("bands"); bands != stats->end() && bands->is_array())
            for (auto& band : *bands)
                if (band.is_object())
                    band.erase ("verdictText");

    // Stored already percent-encoded, and writePage hands it to the row as read. Encoding it a
    // second time would turn "%20" into "%2520".
    if (pictureHref.isNotEmpty())
        reduced["pictureHref"] = HtmlText::pathHref (pictureHref);

    return reduced;
}

// The policy has to stand before the style and script it governs, which writePage appends after
// this text. It allows inline code and data: images and no other source, so a report picture can
// be linked from the page but not embedded by its path.
const char* pageStart = R"(<!DOCTYPE html>
<html lang="es">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'">
<meta name="generator" content="grundvik-analyse">
)";

const char* tableControls = R"(<div class="filters" role="search" aria-label="Filtrar la tabla">
<label>Nombre <input type="search" id="buscar" autocomplete="off" spellcheck="false" placeholder="parte del nombre"></label>
<label>Veredicto <select id="veredicto">
<option value="">todos</option>
<option value="pasan">pasan</option>
<option value="fuera">fuera de tolerancia</option>
<option value="fuerte">demasiado fuerte</option>
<option value="debil">demasiado débil</option>
<option value="sindatos">sin datos</option>
<option value="error">con error</option>
</select></label>
<label>en <select id="banda">
<option value="">cualquier banda</option>
<option value="0">30Hz</option>
<option value="1">50Hz</option>
<option value="2">70Hz</option>
<option value="3">90Hz</option>
</select></label>
<button type="button" id="limpiar">Quitar filtros</button>
<p id="estado" role="status" aria-live="polite"></p>
</div>
<div class="table-wrap">
)";

// Closes, in this order, the table-wrap div opened at the end of tableControls, then the section
// and the main element that writePage opens. A change to the nesting in one place needs the same
// change in the others.
const char* tableEnd = R"(</div>
<nav class="pager" aria-label="Páginas de la tabla">
<button type="button" id="anterior">Anterior</button>
<span id="pagina"></span>
<button type="button" id="siguiente">Siguiente</button>
</nav>
</section>
</main>
<footer><p>Escrito por grundvik-analyse. La página lleva dentro todo lo que muestra y se abre sin conexión.</p></footer>
)";
} // namespace

/** The rows waiting for the page: each file's reduced object as one JSON line in a
    temporary file, and in memory only where it is and what it is called. */
class HtmlReport::Spool final
{
public:
    struct Entry
    {
        juce::String name;
        juce::int64 offset = 0;
        size_t length = 0;
        // Separates entries with the same name, so their order comes from their content and not
        // from which arrived first.
        size_t contentHash = 0;
    };

    Spool()
        : stream (file.getFile())
    {
        // A failed opening is only recorded here. Adding goes on without effect, and the message
        // reaches the caller when finish closes the spool.
        if (! stream.openedOk())
            problem = utf8 ("no se puede escribir el archivo temporal de la página en ") + file.getFile().getParentDirectory().getFullPathName();
    }

    void add (const juce::String& name, const std::string& line)
    {
        // After the first problem nothing more is written, which also keeps the first message from
        // being replaced by a later one.
        if (problem.isNotEmpty())
            return;

        // The position is taken before the write, so it is where this line starts. The entry stays
        // even if the write fails, but then problem is set and no page is built from it.
        entries.push_back ({ name, stream.getPosition(), line.size(), std::hash<std::string>() (line) });

        if (! stream.write (line.data(), line.size()))
            problem = utf8 ("no se puede escribir el archivo temporal de la página (") + stream.getStatus().getErrorMessage() + ")";
    }

    /** Done writing: the entries in the page's order, by name. */
    bool close()
    {
        // The stream buffers, so a full disk may show only at this flush; the status is therefore
        // checked after it. The flush also lets the separate input stream in writePage see every
        // byte.
        stream.flush();

        if (problem.isEmpty() && stream.getStatus().failed())
            problem = utf8 ("no se puede escribir el archivo temporal de la página (") + stream.getStatus().getErrorMessage() + ")";

        // Natural order puts "pista 2" before "pista 10". Names that tie there are separated by
        // exact comparison, and equal names by hash, so the same set of files gives the same order
        // however it came in.
        std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                   {
                       if (const auto order = a.name.compareNatural (b.name); order != 0)
                           return order < 0;

                       if (const auto exact = a.name.compare (b.name); exact != 0)
                           return exact < 0;

                       return a.contentHash < b.contentHash; });

        return problem.isEmpty();
    }

    // Declared before the stream because the stream is opened on this file. Members are destroyed
    // in reverse, so the stream closes before the temporary file is deleted.
    juce::TemporaryFile file { ".jsonl" };
    juce::FileOutputStream stream;
    std::vector<Entry> entries;
    juce::String problem;
};

HtmlReport::HtmlReport (const juce::File& t, double requiredShare)
    : target (t)
    , overview (requiredShare)
    , spool (std::make_unique<Spool>())
{
}

// Defined here, where Spool is a complete type, as the unique_ptr needs in order to delete it.
HtmlReport::~HtmlReport() = default;

void HtmlReport::add (const Value& object, const juce::File& picture)
{
    const auto name = JsonText::getString (object, "file");

    if (name.isEmpty())
        return;

    overview.add (object);
    const auto error = JsonText::getString (object, "error");

    if (error.isNotEmpty())
        failures.push_back ({ name, error });

    // A default File means no picture and gives an empty link. Backslashes from Windows paths
    // become slashes, since pathHref would otherwise encode them as "%5C" and the link would lose
    // its folders.
    const auto href = picture == juce::File() ? juce::String() : picture.getRelativePathFrom (target.getParentDirectory()).replaceCharacter ('\\', '/');
    spool->add (name, JsonText::compact (rowObject (object, href)) + "\n");
}

bool HtmlReport::finish (const Value& summary, juce::String& error)
{
    if (! spool->close())
    {
        error = spool->problem;
        return false;
    }

    return OutputFiles::writeWith (
        target, [this, &summary] (juce::OutputStream& out, juce::String& reason)
        { return writePage (out, summary, reason); },
        error);
}

bool HtmlReport::writePage (juce::OutputStream& out, const Value& summary, juce::String& error)
{
    const auto& entries = spool->entries;
    std::unordered_map<std::string, std::string> rowIds;

    // Runs from the last row to the first so that, of several files with one name, the first row's
    // id is the one kept: for a, a, b the map ends with a at "f1" and b at "f3". Ids count from 1
    // and must match those given to the rows below.
    for (size_t i = entries.size(); i-- > 0;)
        rowIds[entries[i].name.toStdString()] = "f" + std::to_string (i + 1);

    const auto rowIdOf = [&rowIds] (const juce::String& name)
    {
        const auto found = rowIds.find (name.toStdString());
        return found != rowIds.end() ? found->second : std::string();
    };

    // Sorted before the cut to listedFailures, so which failures are listed does not depend on
    // arrival order. The reason decides between equal names.
    std::sort (failures.begin(), failures.end(), [] (const HtmlOverview::Failure& a, const HtmlOverview::Failure& b)
               { return a.file.compareNatural (b.file) < 0 || (a.file.compareNatural (b.file) == 0 && a.reason.compare (b.reason) < 0); });

    const std::vector<HtmlOverview::Failure> listed (failures.begin(), failures.begin() + (std::ptrdiff_t) std::min (failures.size(), listedFailures));
    // The columns are settled once, from all the files added, so that the head and every row agree
    // even where a single file has no loudness or reference.
    const HtmlCatalogueTable::Columns columns { overview.hasLoudness(), overview.hasReference() };
    const auto files = (long long) JsonText::getNumber (summary, "files").value_or (0.0);

    std::string page = pageStart;
    page += "<title>Grundvik · Catálogo de " + std::to_string (files) + (files == 1 ? " archivo" : " archivos") + "</title>\n<style>\n";
    page += HtmlAssets::styleSheet;
    page += "</style>\n<script>document.documentElement.classList.add(\"js\");</script>\n</head>\n<body>\n";
    page += HtmlOverview::header (overview, summary);
    page += "<main>\n" + HtmlOverview::sections (overview, summary, listed, rowIdOf);
    page += "<section class=\"panel files\" aria-labelledby=\"h-archivos\">\n<h2 id=\"h-archivos\">Archivos</h2>\n";
    page += tableControls + HtmlCatalogueTable::head (columns);

    if (! out.write (page.data(), page.size()))
        return false;

    juce::FileInputStream rows (spool->file.getFile());

    if (! rows.openedOk())
    {
        error = utf8 ("no se puede leer el archivo temporal de la página");
        return false;
    }

    std::string line, text;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        line.resize (entry.length);

        // Entries are in name order while the lines lie in arrival order, so each row needs its
        // own seek. A short read counts as a failure.
        if (! rows.setPosition (entry.offset) || rows.read (line.data(), (int) entry.length) != (int) entry.length)
        {
            error = utf8 ("no se puede leer el archivo temporal de la página");
            return false;
        }

        juce::String parseError;
        // A line that does not parse becomes an empty value and still goes through row, so the
        // numbering of the ids has no gaps.
        const auto object = JsonText::parse (line, parseError).value_or (Value());
        text = HtmlCatalogueTable::row (object, "f" + std::to_string (i + 1), JsonText::getString (object, "pictureHref").toStdString(), overview.requiredShare(), columns);

        if (! out.write (text.data(), text.size()))
            return false;
    }

    // The script comes after all the markup, so the table and its controls already exist when it
    // runs.
    page = HtmlCatalogueTable::tail() + tableEnd + "<script>\n" + HtmlAssets::script + "</script>\n</body>\n</html>\n";
    return out.write (page.data(), page.size());
}
