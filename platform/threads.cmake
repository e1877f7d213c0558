# Threads with a start gate, events, floating-point control and message boxes.
target_sources(qv_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qvThreads.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvFloatingPoint.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvMessageBox.cpp
)

if(TARGET platform_tests)
  target_sources(platform_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_message_box.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_threads.cpp
  )
endif()
