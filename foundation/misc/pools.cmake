# Pooled memory, private heaps and per-thread pools.
target_sources(qv_foundation PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvMemoryPool.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvPrivateHeap.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvThreadPools.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/misc/qvPooledFloatArray.cpp
)
if(TARGET foundation_tests)
  target_sources(foundation_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_memory_pools.cpp
  )
endif()
