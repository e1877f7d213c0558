target_sources(qv_foundation PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/cadcam/qvcadcamException.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qvMatrix.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dBoundingBox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qvGeometryTransforms.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dPoint.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dLine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dArc.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dHelix.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dGeometryHelpers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dContour.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dPolyLine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dPolyLineCaster.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/HermiteCubic.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geometry/qv3dGeometryPolygonizer.cpp
)

if(TARGET foundation_tests)
  target_sources(foundation_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_cadcam_exception.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geometry_values.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_geometry_3d.cpp
  )
endif()
