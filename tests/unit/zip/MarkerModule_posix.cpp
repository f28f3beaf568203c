/*
 * Writes a small C source into a temporary folder and compiles it into a shared library with the
 * build's C compiler. Its constructor appends "loaded" to the marker path, which is baked in
 * through a define, so any load leaves a line behind.
 */
#include "MarkerModule.h"

#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace setup::test {

void BuildMarkerModule(const fs::path& output, const fs::path& marker) {
  TempDir source;
  WriteFile(source / "marker.c",
            "#include <stdio.h>\n"
            "__attribute__((constructor)) static void mark(void) {\n"
            "  FILE* f = fopen(MARKER, \"a\");\n"
            "  if (f) { fputs(\"loaded\\n\", f); fclose(f); }\n"
            "}\n"
            "int dz_version(void) { return 179; }\n"
            "int dz_list(const char* a, const char* b, const void* c) { return 0; }\n"
            "int dz_extract(const void* a, const void* b) { return 0; }\n");
  // The compiler does not make missing folders, so output's parent must exist before it writes
  // there.
  fs::create_directories(output.parent_path());
  const std::string define = "-DMARKER=\"" + marker.string() + "\"";
  // Any nonzero exit status of the compiler becomes an exception.
  if (RunCommand({SETUP_C_COMPILER, "-shared", "-fPIC", "-w", define, "-o", output.string(),
                  (source / "marker.c").string()}) != 0)
    throw std::runtime_error("the marker module did not build");
}

}  // namespace setup::test
