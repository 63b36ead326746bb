/* Debian builds its static libpng and libjpeg as position-independent executable code, which
   reaches libc's stderr directly instead of through the global offset table, and a shared
   object such as a plug-in cannot hold such a reference. The build therefore renames their
   stderr to this variable (objcopy --redefine-sym), which points at the real one. */
#include <stdio.h>

FILE* grundvik_image_library_stderr = NULL;

__attribute__ ((constructor)) static void grundvik_find_image_library_stderr (void)
{
    grundvik_image_library_stderr = stderr;
}
