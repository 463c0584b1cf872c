# Windows build (mingw-w64, toolchain files cmake/mingw-w64-x64.cmake and
# cmake/mingw-w64-x86.cmake), one build folder per bitness: the component
# QivXml.dll with its type library beside it and inside it, our XML document
# component as the in-process server QivXmlDocument.dll, the command-line
# host, and the early-bound test client; the assembly manifests that let
# applications use both modules without registration. Everything runs under
# Wine in tools/wine-tests.sh.
#
# Every module links the C and C++ runtimes statically: a Windows process
# (and Wine) finds no mingw runtime DLLs, and a module that imports one does
# not load. Every module carries a version resource, and is stripped after
# linking, its debugging information kept in .debug/ of the build folder
# (found there through the module's debug link).

enable_language(RC)

set(QIV_WINDOWS_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
set(QIV_WINDOWS_COM_LIBRARIES ole32 oleaut32 uuid advapi32)
set(QIV_WINDOWS_DEFINITIONS _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QIV_ASSEMBLY_ARCHITECTURE x86)
  # 32-bit exports are __stdcall, decorated as _Name@bytes; the module
  # definition files name them plainly, as the platform looks them up.
  set(QIV_WINDOWS_MODULE_LINK_OPTIONS -Wl,--enable-stdcall-fixup)
else()
  set(QIV_ASSEMBLY_ARCHITECTURE amd64)
  set(QIV_WINDOWS_MODULE_LINK_OPTIONS)
endif()

set(QIV_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(QIV_DEBUG_FILE_DIR ${CMAKE_BINARY_DIR}/.debug)
set(QIV_RC_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")

# What every Windows module gets: the static runtimes, a version resource
# with its description and file name, and stripping with a separate debug
# file. Further resource statements may follow the description.
function(qiv_windows_module target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QIV_RC_FILE_TYPE VFT_APP)
    set(QIV_RC_FILE_NAME ${target}.exe)
  else()
    set(QIV_RC_FILE_TYPE VFT_DLL)
    set(QIV_RC_FILE_NAME ${target}.dll)
    target_link_options(${target} PRIVATE ${QIV_WINDOWS_MODULE_LINK_OPTIONS})
  endif()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(output_name)
    string(REPLACE "${target}." "${output_name}." QIV_RC_FILE_NAME "${QIV_RC_FILE_NAME}")
  endif()
  get_filename_component(QIV_RC_INTERNAL_NAME ${QIV_RC_FILE_NAME} NAME_WE)
  set(QIV_RC_DESCRIPTION "${description}")
  list(JOIN ARGN "\n" QIV_RC_EXTRA)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/version_info.rc.in ${QIV_RESOURCE_DIR}/${QIV_RC_FILE_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${QIV_RESOURCE_DIR}/${QIV_RC_FILE_NAME}.rc)
  target_link_options(${target} PRIVATE ${QIV_WINDOWS_STATIC_RUNTIME})

  set(debug_file ${QIV_DEBUG_FILE_DIR}/${QIV_RC_FILE_NAME}.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QIV_DEBUG_FILE_DIR}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# A side-by-side assembly of one module, as a manifest file in the build
# folder beside the module: <name>.manifest.
function(qiv_assembly_manifest name file content)
  set(QIV_ASSEMBLY_NAME ${name})
  set(QIV_ASSEMBLY_FILE ${file})
  string(CONFIGURE "${content}" QIV_ASSEMBLY_CONTENT @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/assembly.manifest.in ${CMAKE_BINARY_DIR}/${name}.manifest @ONLY)
endfunction()

# The identifiers the manifests name, read from the interface definition.
file(READ ${CMAKE_SOURCE_DIR}/idl/QivXml.idl QIV_IDL_TEXT)
foreach(kind library coclass)
  if(NOT QIV_IDL_TEXT MATCHES "uuid\\(([0-9A-Fa-f-]+)\\)[^]]*\\][ \t\r\n]*${kind}")
    message(FATAL_ERROR "idl/QivXml.idl: no uuid for the ${kind}")
  endif()
  string(TOUPPER "{${CMAKE_MATCH_1}}" QIV_IDL_${kind}_ID)
endforeach()

# The system's layers, as on Linux; the platform layer stands on the Windows
# libraries, and also defines the XML document identifiers that mingw's
# import libraries lack.
set(QIV_PLATFORM_LIBRARIES ${QIV_WINDOWS_COM_LIBRARIES})
include(${CMAKE_CURRENT_LIST_DIR}/system_layers.cmake)
target_compile_definitions(qiv_platform PUBLIC ${QIV_WINDOWS_DEFINITIONS})

# The component: the same layers as the Linux module, exported by ordinal
# through the module definition file.
add_library(QivXml SHARED ${CMAKE_SOURCE_DIR}/server/QivXml.def)
set_target_properties(QivXml PROPERTIES PREFIX "" OUTPUT_NAME QivXml LINKER_LANGUAGE CXX)
target_link_libraries(QivXml PRIVATE -Wl,--whole-archive ${QIV_COMPONENT_LAYERS} -Wl,--no-whole-archive)
add_dependencies(QivXml qivxml_typelib)
# The type library inside the module as well: LoadTypeLibEx of the module's
# own path finds it, so the module works where the .tlb file went missing.
qiv_windows_module(QivXml "Q!IV XML Helper Object" "1 TYPELIB \"${CMAKE_BINARY_DIR}/QivXml.tlb\"")
set_source_files_properties(${QIV_RESOURCE_DIR}/QivXml.dll.rc PROPERTIES OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/QivXml.tlb)
qiv_assembly_manifest(Calderway.QivXml QivXml.dll [=[
    <comClass clsid="@QIV_IDL_coclass_ID@" threadingModel="Both" progid="Calderway.ORN.Xml"
              tlbid="@QIV_IDL_library_ID@" description="Q!IV XML Helper Object">
      <progid>Qiv.Xml</progid>
    </comClass>
    <typelib tlbid="@QIV_IDL_library_ID@" version="1.0" helpdir=""/>]=])

# expat for Windows, compiled from Debian's source package, which
# tools/fetch-expat-source.sh unpacks into the deps folder.
set(QIV_EXPAT_SOURCE_DIR ${CMAKE_BINARY_DIR}/deps/expat CACHE PATH "Unpacked expat source (contains lib/)")
if(NOT EXISTS ${QIV_EXPAT_SOURCE_DIR}/lib/xmlparse.c)
  message(FATAL_ERROR "expat source not found in ${QIV_EXPAT_SOURCE_DIR}: "
                      "run tools/fetch-expat-source.sh ${CMAKE_BINARY_DIR}/deps")
endif()
set(QIV_EXPAT_CONFIG_DIR ${CMAKE_BINARY_DIR}/deps/expat-config)
file(WRITE ${QIV_EXPAT_CONFIG_DIR}/expat_config.h.in [=[
/* expat's build settings for the mingw build: the features and context size
   of Debian's own build, entropy from rand_s. */
#ifndef EXPAT_CONFIG_H
#define EXPAT_CONFIG_H 1
#define BYTEORDER 1234
#define HAVE_INTTYPES_H 1
#define HAVE_MEMORY_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define STDC_HEADERS 1
#define PACKAGE "expat"
#define XML_CONTEXT_BYTES 1024
#define XML_DTD 1
#define XML_NS 1
#endif
]=])
configure_file(${QIV_EXPAT_CONFIG_DIR}/expat_config.h.in ${QIV_EXPAT_CONFIG_DIR}/expat_config.h COPYONLY)
add_library(qiv_expat STATIC
  ${QIV_EXPAT_SOURCE_DIR}/lib/xmlparse.c
  ${QIV_EXPAT_SOURCE_DIR}/lib/xmlrole.c
  ${QIV_EXPAT_SOURCE_DIR}/lib/xmltok.c)
set_target_properties(qiv_expat PROPERTIES OUTPUT_NAME expat ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/deps/lib)
target_include_directories(qiv_expat PRIVATE ${QIV_EXPAT_CONFIG_DIR} PUBLIC ${QIV_EXPAT_SOURCE_DIR}/lib)
target_compile_definitions(qiv_expat PUBLIC XML_STATIC)
target_compile_options(qiv_expat PRIVATE -w)

# Our XML document component as its own in-process server, registered over
# the platform's class in the Wine test prefix: the stand-in's xml subsystem,
# which builds unchanged against the real headers, with the exports of a
# server of its own.
qiv_layer(qiv_standin_xml ${CMAKE_SOURCE_DIR}/runtime/src/xml LINKS qiv_platform qiv_expat)
target_include_directories(qiv_standin_xml PRIVATE ${CMAKE_SOURCE_DIR}/runtime/src)
add_library(QivXmlDocument SHARED
  ${CMAKE_SOURCE_DIR}/runtime/windows/xml_document_server.cpp
  ${CMAKE_SOURCE_DIR}/runtime/windows/QivXmlDocument.def)
set_target_properties(QivXmlDocument PROPERTIES PREFIX "" OUTPUT_NAME QivXmlDocument)
target_include_directories(QivXmlDocument PRIVATE ${CMAKE_SOURCE_DIR}/runtime/src ${CMAKE_SOURCE_DIR}/runtime/windows)
target_compile_options(QivXmlDocument PRIVATE ${QIV_WARNINGS})
target_link_libraries(QivXmlDocument PRIVATE -Wl,--whole-archive qiv_standin_xml -Wl,--no-whole-archive)
qiv_windows_module(QivXmlDocument "Q!IV XML Document Component")
qiv_assembly_manifest(Calderway.QivXmlDocument QivXmlDocument.dll [=[
    <comClass clsid="{CFC399AF-D876-11D0-9C10-00C04FC99C8E}" threadingModel="Both"
              description="XML document (CLSID_XMLDocument)"/>]=])

# The command-line host: its own CMake file serves both builds, and gives
# it there what every Windows module gets (qiv_windows_module).
add_subdirectory(host)

if(QIV_BUILD_TESTS)
  # The early-bound client of the Wine suite: calls the component through
  # its method table, as a compiled Windows client does.
  add_executable(early_bound_client
    ${CMAKE_SOURCE_DIR}/tests/wine/early_bound_client.cpp
    ${CMAKE_SOURCE_DIR}/object/qiv_xml_guids.cpp)
  target_compile_options(early_bound_client PRIVATE ${QIV_WARNINGS})
  target_link_libraries(early_bound_client PRIVATE qiv_platform)
  target_link_options(early_bound_client PRIVATE -municode)
  qiv_windows_module(early_bound_client "Q!IV XML Early-Bound Test Client")

  # The Wine suite's reader of module resources: version strings through the
  # version API, the embedded type library against the file.
  add_executable(module_resources ${CMAKE_SOURCE_DIR}/tests/wine/module_resources.cpp)
  target_compile_options(module_resources PRIVATE ${QIV_WARNINGS})
  target_link_libraries(module_resources PRIVATE qiv_platform version)
  target_link_options(module_resources PRIVATE -municode)
  qiv_windows_module(module_resources "Q!IV XML Resource Reader (tests)")
endif()
