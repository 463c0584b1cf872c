# Native Linux build: the stand-in platform, the system on top of it, the
# host, and the tests.

add_subdirectory(runtime)

# The system's platform helpers (owning wrappers, error boundary, working
# strings), shared by the component and the host.
file(GLOB QIV_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_library(qiv_platform STATIC ${QIV_PLATFORM_SOURCES})
target_include_directories(qiv_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qiv_platform PUBLIC qiv_standin)
target_compile_options(qiv_platform PRIVATE ${QIV_WARNINGS})

# The component's code as a static library, so tests can reach its
# internals; the module below adds only the exports.
file(GLOB QIV_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/encoding/*.cpp
  ${CMAKE_SOURCE_DIR}/object/*.cpp
  ${CMAKE_SOURCE_DIR}/server/*.cpp)
add_library(qivxml_core STATIC ${QIV_CORE_SOURCES})
target_include_directories(qivxml_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qivxml_core PUBLIC qiv_platform)
target_compile_options(qivxml_core PRIVATE ${QIV_WARNINGS})

# The in-process server module, named as the registration code expects.
add_library(QivXml MODULE ${CMAKE_SOURCE_DIR}/server/module_exports.map)
set_target_properties(QivXml PROPERTIES PREFIX "" SUFFIX ".so" LINKER_LANGUAGE CXX)
target_link_libraries(QivXml PRIVATE -Wl,--whole-archive qivxml_core -Wl,--no-whole-archive qiv_platform)
target_link_options(QivXml PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/server/module_exports.map)
# In the fuzz build clang's sanitizer runtimes live in the executables, so
# the module cannot resolve every symbol on its own there.
if(NOT QIV_BUILD_FUZZ)
  target_link_options(QivXml PRIVATE -Wl,--no-undefined)
endif()
add_dependencies(QivXml qivxml_typelib)

if(EXISTS ${CMAKE_SOURCE_DIR}/host/CMakeLists.txt)
  add_subdirectory(host)
endif()

if(QIV_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
if(QIV_BUILD_BENCH AND EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
  add_subdirectory(bench)
endif()
if(QIV_BUILD_FUZZ AND EXISTS ${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt)
  add_subdirectory(fuzz)
endif()
