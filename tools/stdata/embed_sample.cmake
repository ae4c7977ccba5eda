# Writes OUTPUT, a C++ source that defines stdata::sample_csv() over the files SOURCES
# (a ;-separated list), each built in as an array of its bytes.
set(body "")
set(lookup "")
set(index 0)
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME)
  file(READ ${source} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kFile${index}[] = {${bytes} 0};\n")
  string(APPEND lookup "    if (name == \"${name}\") return {kFile${index}, ${size}};\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Generated from sample/*.csv by tools/stdata/embed_sample.cmake; do not edit.
#include \"tools/stdata/sample_data.h\"

namespace stdata {

namespace {
${body}}  // namespace

std::string_view sample_csv([[maybe_unused]] std::string_view name) {
${lookup}    return {};
}

}  // namespace stdata
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
