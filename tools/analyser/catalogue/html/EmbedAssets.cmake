# Writes HtmlAssets.cpp: the page's style sheet and script as NUL-terminated byte arrays.
# Called at build time with -DSTYLE=… -DSCRIPT=… -DOUTPUT=….
function(grundvik_bytes path variable)
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

grundvik_bytes("${STYLE}" style_bytes)
grundvik_bytes("${SCRIPT}" script_bytes)

file(WRITE "${OUTPUT}.new" "// Generated from html/catalogue.css and html/catalogue.js: edit those.
#include \"catalogue/HtmlAssets.h\"

namespace HtmlAssets
{
namespace
{
    const unsigned char styleBytes[] = { ${style_bytes}0 };
    const unsigned char scriptBytes[] = { ${script_bytes}0 };
} // namespace

const char* const styleSheet = reinterpret_cast<const char*> (styleBytes);
const char* const script = reinterpret_cast<const char*> (scriptBytes);
} // namespace HtmlAssets
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
