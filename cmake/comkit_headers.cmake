# Each header of the COM toolkit compiles on its own, against the platform
# headers of the build at hand: the stand-in's on Linux, mingw-w64's for
# Windows. One translation unit per header, including only that header, and
# one that instantiates the templates in whole.
file(GLOB QIV_COMKIT_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/comkit/include/comkit/*.h)
set(QIV_COMKIT_HEADER_UNITS)
foreach(header ${QIV_COMKIT_HEADERS})
  get_filename_component(name ${header} NAME_WE)
  set(unit ${CMAKE_BINARY_DIR}/comkit_headers/${name}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "#include <comkit/${name}.h>\n")
  list(APPEND QIV_COMKIT_HEADER_UNITS ${unit})
endforeach()
add_library(qiv_comkit_headers OBJECT ${QIV_COMKIT_HEADER_UNITS} ${CMAKE_SOURCE_DIR}/comkit/checks/instantiations.cpp)
target_link_libraries(qiv_comkit_headers PRIVATE qiv_platform)
target_compile_options(qiv_comkit_headers PRIVATE ${QIV_WARNINGS})
