# The system's layers, the same in both builds. Each links only the layers
# below it:
#   qiv_server   -> qiv_object, qiv_platform   (module exports, factory, registration)
#   qiv_object   -> qiv_encoding, qiv_platform (the helper object and its module state)
#   qiv_encoding -> nothing                    (the base64 codec)
#   qiv_platform -> qiv_comkit and the platform itself: the stand-in on Linux,
#                   the Windows libraries on Windows (QIV_PLATFORM_LIBRARIES)
# The component module takes the three upper layers whole.
qiv_layer(qiv_platform ${CMAKE_SOURCE_DIR}/platform LINKS qiv_comkit ${QIV_PLATFORM_LIBRARIES})
qiv_layer(qiv_encoding ${CMAKE_SOURCE_DIR}/encoding)
qiv_layer(qiv_object ${CMAKE_SOURCE_DIR}/object LINKS qiv_encoding qiv_platform)
qiv_layer(qiv_server ${CMAKE_SOURCE_DIR}/server LINKS qiv_object qiv_platform)
# Every layer includes as "folder/file.h" from the top of the tree.
foreach(layer qiv_platform qiv_encoding)
  target_include_directories(${layer} PUBLIC ${CMAKE_SOURCE_DIR})
endforeach()
set(QIV_COMPONENT_LAYERS qiv_server qiv_object qiv_encoding)
