# Virtual memory for the node pools and private heaps.
target_sources(qv_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qvVirtualMemory.cpp
)
if(TARGET platform_tests)
  target_sources(platform_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_virtual_memory.cpp
  )
endif()
