# The per-user settings store and the processor figures.
target_sources(qv_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/qvSettingsStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvProcessorInfo.cpp
)
if(TARGET platform_tests)
  target_sources(platform_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_settings_store.cpp
  )
endif()
