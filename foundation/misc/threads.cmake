# Threads, locks, the exception catcher, floating-point exceptions and the
# build-compatibility check.
target_sources(qv_foundation PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvSyncObjects.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvThreadUnsafe.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvFloatException.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvExceptionCatcher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvCompatibilityChecker.cpp
)

if(TARGET foundation_tests)
  target_sources(foundation_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_threads.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_float_exceptions.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_compatibility.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_compatibility_module.cpp
  )
  # Floating-point traps become exceptions only in code built for it.
  set_source_files_properties(
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_threads.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_float_exceptions.cpp
    PROPERTIES COMPILE_OPTIONS -fnon-call-exceptions)
endif()
