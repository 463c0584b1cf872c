# Windows build (mingw-w64, see cmake/mingw-w64.cmake): the component
# QivXml.dll with its type library beside it, our XML document component as
# the in-process server QivXmlDocument.dll, the command-line host, and the
# early-bound test client. Everything runs under Wine in tools/wine-tests.sh.
#
# Every module links the C and C++ runtimes statically: a Windows process
# (and Wine) finds no mingw runtime DLLs, and a module that imports one does
# not load.

set(QIV_WINDOWS_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
set(QIV_WINDOWS_COM_LIBRARIES ole32 oleaut32 uuid advapi32)
set(QIV_WINDOWS_DEFINITIONS _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)

# The system's platform helpers, shared by the component and the host; on
# Windows they also define the XML document identifiers that mingw's import
# libraries lack.
file(GLOB QIV_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_library(qiv_platform STATIC ${QIV_PLATFORM_SOURCES})
target_include_directories(qiv_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(qiv_platform PUBLIC ${QIV_WINDOWS_DEFINITIONS})
target_compile_options(qiv_platform PRIVATE ${QIV_WARNINGS})
target_link_libraries(qiv_platform PUBLIC ${QIV_WINDOWS_COM_LIBRARIES})

# The component: the same sources as the Linux module, exported by ordinal
# through the module definition file.
set(QIV_MODULE_DEF ${CMAKE_SOURCE_DIR}/server/QivXml.def)
file(GLOB QIV_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/encoding/*.cpp
  ${CMAKE_SOURCE_DIR}/object/*.cpp
  ${CMAKE_SOURCE_DIR}/server/*.cpp)
add_library(QivXml SHARED ${QIV_CORE_SOURCES} ${QIV_MODULE_DEF})
set_target_properties(QivXml PROPERTIES PREFIX "" OUTPUT_NAME QivXml)
target_compile_options(QivXml PRIVATE ${QIV_WARNINGS})
target_link_libraries(QivXml PRIVATE qiv_platform)
target_link_options(QivXml PRIVATE ${QIV_WINDOWS_STATIC_RUNTIME})
add_dependencies(QivXml qivxml_typelib)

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
# the platform's class in the Wine test prefix.
file(GLOB QIV_XML_DOCUMENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/runtime/src/xml/*.cpp)
if(QIV_XML_DOCUMENT_SOURCES AND EXISTS ${CMAKE_SOURCE_DIR}/runtime/src/xml/xml_document_class.h)
  add_library(QivXmlDocument SHARED
    ${QIV_XML_DOCUMENT_SOURCES}
    ${CMAKE_SOURCE_DIR}/runtime/windows/xml_document_server.cpp
    ${CMAKE_SOURCE_DIR}/runtime/windows/QivXmlDocument.def)
  set_target_properties(QivXmlDocument PROPERTIES PREFIX "" OUTPUT_NAME QivXmlDocument)
  target_include_directories(QivXmlDocument PRIVATE ${CMAKE_SOURCE_DIR}/runtime/src ${CMAKE_SOURCE_DIR}/runtime/windows)
  target_compile_options(QivXmlDocument PRIVATE ${QIV_WARNINGS})
  target_link_libraries(QivXmlDocument PRIVATE qiv_platform qiv_expat)
  target_link_options(QivXmlDocument PRIVATE ${QIV_WINDOWS_STATIC_RUNTIME})
else()
  message(STATUS "runtime/src/xml has no document class yet: QivXmlDocument.dll is not built")
endif()

# The command-line host: its own CMake file serves both builds; here it
# only gets the static runtimes.
if(EXISTS ${CMAKE_SOURCE_DIR}/host/CMakeLists.txt)
  add_subdirectory(host)
  target_link_options(qivxml PRIVATE ${QIV_WINDOWS_STATIC_RUNTIME})
endif()

# The early-bound client of the Wine suite: calls the component through its
# method table, as a compiled Windows client does.
if(QIV_BUILD_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/early_bound_client.cpp)
  add_executable(early_bound_client
    ${CMAKE_SOURCE_DIR}/tests/wine/early_bound_client.cpp
    ${CMAKE_SOURCE_DIR}/object/qiv_xml_guids.cpp)
  target_compile_options(early_bound_client PRIVATE ${QIV_WARNINGS})
  target_link_libraries(early_bound_client PRIVATE qiv_platform)
  target_link_options(early_bound_client PRIVATE -municode ${QIV_WINDOWS_STATIC_RUNTIME})
endif()
