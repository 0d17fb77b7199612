# Writes OUTPUT, a C++ source that holds every file of FILES (the page's sources) as a byte array,
# listed by file name for web_assets.cpp. Run with cmake -P by the build.
set(arrays "")
set(entries "")
set(number 0)
list(SORT FILES)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  file(SIZE ${file} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
         "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${number}[] = {\n${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(kFile${number}), ${size}}},\n")
  math(EXPR number "${number} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
  "// Made by tools/serve/embed_web.cmake from the files of web/ at build time.\n"
  "#include \"serve/web_assets.h\"\n\n"
  "namespace veltra::serve {\nnamespace {\n\n${arrays}\n}  // namespace\n\n"
  "std::span<const EmbeddedFile> EmbeddedFiles() {\n"
  "  static const EmbeddedFile files[] = {\n${entries}  };\n"
  "  return files;\n}\n\n}  // namespace veltra::serve\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
